/*
 * Checks the text form of CPU times, the process CPU readings and the epilogue at the end of a
 * run. The epilogue test hands run_epilogue a string stream and a counting store, so that its
 * output, its release call and the time text it fills in can be examined afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/run_frame.hpp"

namespace vesk::driver {
namespace {

TEST(RunFrame, TimeTextsHaveThreeCorrectlyRoundedDecimals) {
  const struct {
    std::int64_t ns;
    const char* text;
  } cases[] = {
      {0, "0.000"},          {499000, "0.000"},
      {500000, "0.001"},                           // the double nearest 0.0005 lies above it
      {4000000, "0.004"},    {62500000, "0.062"},  // a tie goes to the even digit
      {187500000, "0.188"},  {999500000, "1.000"},
      {1234500000, "1.234"},  // the double nearest 1.2345 lies below it
      {1500000000, "1.500"}, {3600000000000, "3600.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_seconds(c.ns), c.text) << c.ns;
}

TEST(RunFrame, ReadingsAreProcessTimeAndNeverGoBack) {
  const CpuReading a = read_cpu_times();
  // Being volatile, spin keeps the loop from being optimised away, so CPU time is really spent
  // between the two readings.
  volatile std::uint64_t spin = 0;
  for (int i = 0; i < 2000000; ++i) spin = spin + static_cast<std::uint64_t>(i);
  const CpuReading b = read_cpu_times();
  EXPECT_GE(cpu_time_since(a, b), 0);
  EXPECT_EQ(cpu_time_since(a, b) % 1000, 0);  // microsecond readings
  const std::string text = elapsed_cpu_text(a);
  EXPECT_EQ(text.back(), 's');
  // With three decimals and the final s, the point is the fifth character from the end: in 0.004s
  // it has index 6 - 5 = 1.
  EXPECT_EQ(text.substr(text.size() - 5, 1), ".");
}

struct FakeStore {
  bool valid = true;
  std::uint64_t size = 5000;
  int releases = 0;
  bool isavl() const { return valid; }
  std::uint64_t space_size() const { return size; }
  void release() { ++releases; }
};

TEST(RunFrame, EpilogueWritesStoreLinesOnlyUnderDebugAndAlwaysReleases) {
  for (const bool debug : {false, true}) {
    std::ostringstream err;
    FakeStore store;
    // The store is invalid in the debug round, so the false in the expected text must come from
    // the store itself.
    store.valid = !debug;
    std::string time;
    run_epilogue(err, EpilogueSettings{debug, true}, store, read_cpu_times(), time);
    EXPECT_EQ(store.releases, 1);
    EXPECT_EQ(err.str(), debug ? "\r\x1b[0Kisavl = false\n\r\x1b[0Kspace size = 5000 bytes\n" : "");
    EXPECT_EQ(time.back(), 's');
  }
  std::ostringstream err;
  FakeStore kept;
  std::string time;
  // Release follows the second setting, not debug: with it off the store lines still appear but
  // the count stays 0.
  run_epilogue(err, EpilogueSettings{true, false}, kept, read_cpu_times(), time);
  EXPECT_EQ(kept.releases, 0);
  EXPECT_EQ(err.str(), "\r\x1b[0Kisavl = true\n\r\x1b[0Kspace size = 5000 bytes\n");
}

}  // namespace
}  // namespace vesk::driver
