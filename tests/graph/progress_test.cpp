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
  print_progress_line(err, depth, 35000, 8);
  EXPECT_EQ(err.str(), "\r\x1b[0K10000 states, -7 transitions\r\x1b[0K20000 states, 8 transitions");
  EXPECT_EQ(depth.threshold, 30000);

  std::ostringstream store_err;
  StoreProgressCounters store;
  print_store_progress_line(store_err, store, 10000, false);
  store.linked = 250;
  print_store_progress_line(store_err, store, 20000, true);
  store.linked = 40000;
  print_store_progress_line(store_err, store, 30000, true);
  EXPECT_EQ(store_err.str(),
            "\r\x1b[0K10000 states"
            "\r\x1b[0K20000 created, 250 linked, 19750 active"
            "\r\x1b[0K30000 created, 40000 linked, -10000 active");
  std::ostringstream erase;
  erase_progress_line(erase);
  EXPECT_EQ(erase.str(), "\r\x1b[0K");
}

}  // namespace
}  // namespace vesk::graph
