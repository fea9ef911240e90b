#include "graph/progress.hpp"

namespace vesk::graph {

void print_progress_line(std::ostream& err, ProgressCounters& progress, std::int32_t states,
                         std::int32_t transitions) {
  if (states < progress.threshold) return;
  err << erase_line << progress.threshold << " states, " << transitions << " transitions";
  err.flush();
  progress.threshold = static_cast<std::int32_t>(static_cast<std::uint32_t>(progress.threshold) + 10000u);
}

void print_store_progress_line(std::ostream& err, StoreProgressCounters& progress, std::int32_t states,
                               bool inclusion) {
  if (states < progress.threshold) return;
  const std::int32_t n = progress.threshold;
  err << erase_line << n;
  if (inclusion) {
    const auto active = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) -
                                                  static_cast<std::uint32_t>(progress.linked));
    err << " created, " << progress.linked << " linked, " << active << " active";
  } else {
    err << " states";
  }
  progress.threshold = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 10000u);
  err.flush();
}

void erase_progress_line(std::ostream& err) {
  err << erase_line;
  err.flush();
}

}  // namespace vesk::graph
