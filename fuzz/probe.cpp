// A target that tests fuzz/run itself, not vesk (fuzz/check-run): with
// VESK_FUZZ_PROBE=slow every input holding a byte above 127 takes 3 s,
// under the time limit, and must be counted slow; with
// VESK_FUZZ_PROBE=crash such an input crashes and must be a finding.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string_view mode = std::getenv("VESK_FUZZ_PROBE") != nullptr ? std::getenv("VESK_FUZZ_PROBE") : "";
  bool high = false;
  for (std::size_t i = 0; i < size; ++i) high = high || data[i] > 127;
  if (!high) return 0;
  if (mode == "crash") __builtin_trap();
  if (mode == "slow") {
    // Slept in steps: the fuzzer's alarm signal cuts a single sleep short.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}
