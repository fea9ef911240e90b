#include "driver/result_stage.hpp"

#include <sys/resource.h>

#include <cstdio>

namespace vesk::driver {

bool liveness_flags_wanted(const ExplorationOutcome& outcome, const cli::OptionCells& options) {
  if (!outcome.is_completed()) return false;
  if (!cli::is_lts_output(options.output_kind)) return options.liveness;
  return options.liveness && options.digest;
}

std::int64_t cpu_time_nanoseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_usec) * 1000;
  };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

std::string time_text(std::int64_t nanoseconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3fs", static_cast<double>(nanoseconds) / 1e9);
  return text;
}

}  // namespace vesk::driver
