#include "driver/result_stage.hpp"

#include "driver/run_frame.hpp"

namespace vesk::driver {

bool liveness_flags_wanted(const ExplorationOutcome& outcome, const cli::OptionCells& options) {
  if (!outcome.is_completed()) return false;
  if (!cli::is_lts_output(options.output_kind)) return options.liveness;
  return options.liveness && options.digest;
}

std::int64_t cpu_time_nanoseconds() {
  const CpuReading now = read_cpu_times();
  return now.user_ns + now.system_ns;
}

std::string time_text(std::int64_t nanoseconds) { return format_seconds(nanoseconds) + "s"; }

}  // namespace vesk::driver
