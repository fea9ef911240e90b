/*
 * Both printers write at most one line per call, when the count has reached the counters'
 * threshold, and then advance that threshold.
 */
#include "graph/progress.hpp"

namespace vesk::graph {

void print_progress_line(std::ostream& err, ProgressCounters& progress, std::int64_t states,
                         std::int64_t transitions) {
  if (states < progress.threshold) return;
  err << erase_line << progress.threshold << " states, " << transitions << " transitions";
  err.flush();
  // One step per call: a count of 35000 at threshold 10000 prints 10000, 20000 and 30000 over
  // three calls.
  progress.threshold += 10000;
}

void print_store_progress_line(std::ostream& err, StoreProgressCounters& progress, std::int64_t states,
                               bool inclusion) {
  if (states < progress.threshold) return;
  const std::int64_t n = progress.threshold;
  err << erase_line << n;
  if (inclusion) {
    // Active derives from the threshold, not from states: 10000 with 3000 linked shows 7000.
    err << " created, " << progress.linked << " linked, " << n - progress.linked << " active";
  } else {
    err << " states";
  }
  progress.threshold = n + 10000;
  err.flush();
}

void erase_progress_line(std::ostream& err) {
  err << erase_line;
  err.flush();
}

}  // namespace vesk::graph
