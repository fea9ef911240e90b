#pragma once
// Entry of the analysis driver. The top level calls `run_analysis` once, after
// the net has been read, prepared and its mode resolved; under -p it calls
// `run_reachability_mode` directly instead. Both return when the run's last
// report is written; the caller then flushes its streams and exits with 0,
// or with 1 when the construction failed unexpectedly.
// Failures that a run does not turn into an exploration outcome (output
// errors, internal errors) propagate to the caller unchanged.
#include <cstdint>
#include <iosfwd>

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

// The three streams the top level opened. They are read at the moment a line
// is written, so the caller may keep them in its own cells.
struct RunStreams {
  std::ostream* output = nullptr;
  std::ostream* digest = nullptr;
  std::ostream* error = nullptr;
};

// How a run ended: a construction that failed unexpectedly still has its
// report written in full.
enum class RunEnd : std::uint8_t { normal, construction_failed };

// Starts the run of the resolved mode family's construction (its traits
// name it). A family outside the table raises InternalError.
RunEnd run_analysis(const Net& net, const options::OptionCells& options, const RunStreams& streams);

// The -R run of a net without a data module: header, marking graph
// (breadth-first, or depth-first under -df), -debug store lines, CPU times,
// output stage, liveness flags and liveness report.
RunEnd run_reachability_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
