#pragma once
// The frame around every construction of the analysis driver: the CPU
// readings that time it, the time texts the reports print ("0.004s"), and
// the run epilogue between the construction and the result stage: under
// -debug the two store lines ("isavl = ..." and "space size = ... bytes"),
// the release of the store, and the construction time.
//
// A store plugs in through three members: `bool isavl() const`,
// `std::uint64_t space_size() const` (bytes held, computed only here) and
// `void release()`.
#include <cstdint>
#include <ostream>
#include <string>

#include "graph/progress.hpp"

namespace vesk::driver {

// User and system CPU time of the process itself, in nanoseconds.
struct CpuReading {
  std::int64_t user_ns = 0;
  std::int64_t system_ns = 0;
};

CpuReading read_cpu_times();

// User plus system time between two readings.
std::int64_t cpu_time_since(CpuReading start, CpuReading now);

// Seconds with exactly three decimals, correctly rounded (ties to even), no "s".
std::string format_seconds(std::int64_t nanoseconds);

// The text of the CPU time since start: format_seconds followed by "s".
std::string elapsed_cpu_text(CpuReading start);

template <class Store>
void print_store_statistics(std::ostream& err, const Store& store) {
  err << graph::erase_line << "isavl = ";
  err << (store.isavl() ? "true" : "false") << "\n";
  err << graph::erase_line << "space size = ";
  err << store.space_size() << " bytes\n";
}

struct EpilogueSettings {
  bool debug = false;
  bool release_store = true;  // the -U runs keep their store for the refinement
};

// The epilogue of a construction that began at `start`: store lines under
// -debug, release, then the construction time into `construction_time`.
template <class Store>
void run_epilogue(std::ostream& err, const EpilogueSettings& settings, Store& store, CpuReading start,
                  std::string& construction_time) {
  if (settings.debug) print_store_statistics(err, store);
  if (settings.release_store) store.release();
  construction_time = elapsed_cpu_text(start);
}

}  // namespace vesk::driver
