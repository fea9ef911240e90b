#pragma once
// The progress lines that explorations write on the error stream under
// -stats (and -debug), and the erase sequence that ends them. Each line
// starts with a carriage return, ESC and "[0K", has no line end and is
// flushed; it shows the threshold that the state count reached (10000, 20000,
// ...), not the count itself. Thresholds live for the whole process: a later
// exploration writes its first line at the threshold an earlier one left.
#include <cstdint>
#include <ostream>

namespace vesk::graph {

inline constexpr char erase_line[] = "\r\x1b[0K";

// The depth-first explorations' line: "N states, T transitions".
struct ProgressCounters {
  std::int64_t threshold = 10000;
};

void print_progress_line(std::ostream& err, ProgressCounters& progress, std::int64_t states,
                         std::int64_t transitions);

// The breadth-first explorations' and class stores' line: "N states", or
// under class inclusion "N created, L linked, N-L active".
struct StoreProgressCounters {
  std::int64_t threshold = 10000;
  std::int64_t linked = 0;
};

void print_store_progress_line(std::ostream& err, StoreProgressCounters& progress, std::int64_t states,
                               bool inclusion);

// Erases the last progress line and flushes the stream.
void erase_progress_line(std::ostream& err);

}  // namespace vesk::graph
