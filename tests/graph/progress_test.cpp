/*
 * Compares the progress lines written to a stream with their exact text, terminal control codes
 * included. The counters carry the next threshold from call to call, so the order of the calls
 * matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "graph/progress.hpp"

namespace vesk::graph {
namespace {

TEST(ProgressLines, ShowTheThresholdAndCatchUpOneLinePerCall) {
  std::ostringstream err;
  ProgressCounters depth;
  print_progress_line(err, depth, 9999, 5);
  EXPECT_EQ(err.str(), "");
  print_progress_line(err, depth, 35000, -7);
  // The count of 35000 is past three thresholds, but the call before showed only 10000 and this
  // one shows 20000, leaving 30000 for a later call.
  print_progress_line(err, depth, 35000, 8);
  EXPECT_EQ(err.str(), "\r\x1b[0K10000 states, -7 transitions\r\x1b[0K20000 states, 8 transitions");
  EXPECT_EQ(depth.threshold, 30000);

  std::ostringstream store_err;
  StoreProgressCounters store;
  print_store_progress_line(store_err, store, 10000, false);
  store.linked = 250;
  print_store_progress_line(store_err, store, 20000, true);
  store.linked = 40000;
  // Active is created minus linked and may fall below zero: 30000 - 40000 = -10000.
  print_store_progress_line(store_err, store, 30000, true);
  EXPECT_EQ(store_err.str(),
            "\r\x1b[0K10000 states"
            "\r\x1b[0K20000 created, 250 linked, 19750 active"
            "\r\x1b[0K30000 created, 40000 linked, -10000 active");
  // Past 2^31 states the lines go on counting.
  std::ostringstream far;
  ProgressCounters beyond{2147480000};
  print_progress_line(far, beyond, 2147490000, 3000000000);
  print_progress_line(far, beyond, 2147490000, 3000000001);
  EXPECT_EQ(far.str(), "\r\x1b[0K2147480000 states, 3000000000 transitions\r\x1b[0K2147490000 states, "
                       "3000000001 transitions");
  // The threshold is already above the count, so this call leaves it unchanged.
  print_progress_line(far, beyond, 2147490000, 0);
  EXPECT_EQ(beyond.threshold, 2147500000);

  std::ostringstream erase;
  erase_progress_line(erase);
  EXPECT_EQ(erase.str(), "\r\x1b[0K");
}

}  // namespace
}  // namespace vesk::graph
