// A target that tests fuzz/run itself, not vesk (fuzz/check-run), run as a
// reader or as a script after FUZZ_PROBE_ROLE. VESK_FUZZ_PROBE says what an
// input holding a byte above 127 does:
//   slow   takes 3 s, under the time limit: counted slow, no finding;
//   hang   outlasts the 10 s time limit: a finding of a reader, set apart
//          for a script;
//   crash  traps: a finding whatever the role.
// With slow, the seeds that begin with "slow seed" take 3 s as well: each
// must be counted slow by fuzz/run's seed loop, and the other modes leave
// them quick, so that only the fuzzing itself meets the high bytes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

// Slept in steps: the fuzzer's alarm signal cuts a single sleep short.
void sleep_for(std::chrono::seconds length) {
  const auto until = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string_view mode = std::getenv("VESK_FUZZ_PROBE") != nullptr ? std::getenv("VESK_FUZZ_PROBE") : "";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  bool high = false;
  for (std::size_t i = 0; i < size; ++i) high = high || data[i] > 127;
  if (mode == "slow" && (high || input.starts_with("slow seed"))) sleep_for(std::chrono::seconds(3));
  if (!high) return 0;
  if (mode == "crash") __builtin_trap();
  // Bounded, should the time limit ever not cut it short.
  if (mode == "hang") sleep_for(std::chrono::seconds(30));
  return 0;
}
