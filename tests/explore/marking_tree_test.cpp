/*
 * Checks which stored states counts_for_stopping accepts for a new state's parent: with the flag
 * false, those on the parent's link chain, parent included; with it true, those with a link set
 * here, and state 0.
 */
#include "explore/store/marking_tree.hpp"

#include <gtest/gtest.h>

#include "graph/test_graph.hpp"

namespace vesk::store {
namespace {

// 0 <- 1 <- 2 (parent links), 3 a finished state with no link.
TEST(WitnessRule, BreadthFirstWalksTheParentsDepthFirstAsksTheLink) {
  testing::TestGraph g(4);
  g.nodes[1].link = 0;
  g.nodes[2].link = 1;
  for (const std::uint32_t stored : {0u, 1u, 2u}) {
    EXPECT_TRUE(counts_for_stopping(g, stored, 2u, false)) << stored;
    EXPECT_TRUE(counts_for_stopping(g, stored, 2u, true)) << stored;
  }
  EXPECT_FALSE(counts_for_stopping(g, 2u, 1u, false));  // below the parent
  EXPECT_FALSE(counts_for_stopping(g, 3u, 2u, false));
  EXPECT_FALSE(counts_for_stopping(g, 3u, 2u, true));
  // Without a parent the chain is empty, so not even state 0 counts.
  EXPECT_FALSE(counts_for_stopping(g, 0u, g.none(), false));
}

}  // namespace
}  // namespace vesk::store
