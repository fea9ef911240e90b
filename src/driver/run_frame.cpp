/*
 * Reads the CPU time of the process as integer nanoseconds and turns the difference of two
 * readings into the seconds text that the reports print.
 */
#include "driver/run_frame.hpp"

#include <sys/resource.h>

#include <cstdio>

namespace vesk::driver {

namespace {

std::int64_t nanoseconds(const timeval& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_usec) * 1000;
}

}  // namespace

CpuReading read_cpu_times() {
  rusage usage{};
  // The result is not tested; `usage` starts zeroed, so a failing call yields a zero reading.
  getrusage(RUSAGE_SELF, &usage);
  return CpuReading{nanoseconds(usage.ru_utime), nanoseconds(usage.ru_stime)};
}

std::int64_t cpu_time_since(CpuReading start, CpuReading now) {
  return (now.user_ns - start.user_ns) + (now.system_ns - start.system_ns);
}

std::string format_seconds(std::int64_t nanoseconds) {
  char text[48];
  // 4000000 ns prints as "0.004"; even the largest 64-bit count needs only 14 characters here,
  // well within the buffer.
  const int n = std::snprintf(text, sizeof text, "%.3f", static_cast<double>(nanoseconds) / 1000000000.0);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string elapsed_cpu_text(CpuReading start) {
  return format_seconds(cpu_time_since(start, read_cpu_times())) + "s";
}

}  // namespace vesk::driver
