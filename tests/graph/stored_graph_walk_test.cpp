/*
 * Runs emit_stored_graph over small hand-built graphs and compares the states given to the sink,
 * and to the optional hook, with orders worked out by hand. Most tests start from diamond(), built
 * anew for each walk because hooks and numbering sinks write into its nodes. Two tests pass
 * NumberStates and NumberAndNormalise as sinks, then read back the numbers, labels and counts they
 * leave behind.
 */
#include "graph/stored_graph_walk.hpp"

#include <gtest/gtest.h>

#include "graph/test_graph.hpp"

namespace vesk::graph {
namespace {

using testing::TestGraph;

// 0 -> 1, 0 -> 2, 1 -> 3, 2 -> 3 (again), 3 -> 0, plus absent targets and a
// stored state (4) that no edge reaches.
TestGraph diamond() {
  TestGraph g(5);
  g.edge(0, 0, 1);
  // The pending target sits between two real ones, so a walk that stopped at it would miss state
  // 2.
  g.edge(0, 1, TestGraph::pending);
  g.edge(0, 2, 2);
  g.edge(1, 3, 3);
  g.edge(2, 4, 3);
  g.edge(2, 5, TestGraph::no_successor);
  g.edge(3, 6, 0);
  return g;
}

std::vector<std::uint32_t> visit(TestGraph& g, WalkOrder order, std::vector<std::uint32_t>* hooked) {
  std::vector<std::uint32_t> seen;
  emit_stored_graph(
      g, 0u, order, [&](std::uint32_t s) { seen.push_back(s); },
      [&](std::uint32_t s) { hooked->push_back(s); });
  return seen;
}

TEST(StoredGraphWalk, BreadthFirstReachesEachStateOnceInDiscoveryOrder) {
  TestGraph g = diamond();
  std::vector<std::uint32_t> hooked;
  EXPECT_EQ(visit(g, WalkOrder::breadth_first, &hooked), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(hooked, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(StoredGraphWalk, DepthFirstIsPreorderWithHookInPostorder) {
  TestGraph g = diamond();
  std::vector<std::uint32_t> hooked;
  // State 1 leads on to 3, whose edge back to 0 finds nothing new, so 3 is hooked first, then 1; 2
  // follows from 0, and 0 closes.
  EXPECT_EQ(visit(g, WalkOrder::depth_first, &hooked), (std::vector<std::uint32_t>{0, 1, 3, 2}));
  EXPECT_EQ(hooked, (std::vector<std::uint32_t>{3, 1, 2, 0}));
}

TEST(StoredGraphWalk, HookMayReuseLinkCells) {
  // The liveness computation threads lists through the link cells from its
  // hook; the walk must still reach every state.
  for (WalkOrder order : {WalkOrder::breadth_first, WalkOrder::depth_first}) {
    TestGraph g = diamond();
    std::vector<std::uint32_t> seen;
    emit_stored_graph(
        g, 0u, order, [&](std::uint32_t s) { seen.push_back(s); },
        [&](std::uint32_t s) { g.set_link(s, 4); });
    // State 4 has no incoming edge, so four of the five are seen even though the hook points links
    // at 4.
    EXPECT_EQ(seen.size(), 4u);
  }
}

TEST(StoredGraphWalk, EmptyRootAndSingleState) {
  TestGraph g(1);
  int calls = 0;
  emit_stored_graph(g, TestGraph::no, WalkOrder::breadth_first, [&](std::uint32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  emit_stored_graph(
      g, 0u, WalkOrder::depth_first, [&](std::uint32_t) { ++calls; }, [&](std::uint32_t) { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(StoredGraphWalk, NumberingSinkNumbersInWalkOrder) {
  TestGraph g = diamond();
  NumberStates<TestGraph> numbering{&g};
  emit_stored_graph(g, 0u, WalkOrder::breadth_first, numbering);
  EXPECT_EQ(numbering.next, 4);
  EXPECT_EQ(g.nodes[2].number, 2);
  EXPECT_EQ(g.nodes[3].number, 3);
}

TEST(StoredGraphWalk, NumberAndNormaliseRestoresPlainLabels) {
  TestGraph g(2);
  g.edge(0, 5, 1);
  g.edge(0, 5 + 0x10000000, 1);
  // -6 is -5 - 1; with 5 and 5 + 0x10000000 it is one of three stored forms that must come back as
  // 5.
  g.edge(0, -6, 0);
  g.edge(0, -7, TestGraph::pending);
  std::int64_t edges = 0;
  NumberAndNormalise<TestGraph> sink{&g, &edges};
  emit_stored_graph(g, 0u, WalkOrder::breadth_first, sink);
  EXPECT_EQ(edges, 3);
  EXPECT_EQ(sink.next, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.nodes[0].edges[i].label, 5);
  EXPECT_EQ(g.nodes[0].edges[3].label, -7);  // absent targets are left alone
}

TEST(StoredGraphWalk, LongChainNeedsNoRecursion) {
  // Depth first, the chain is 200000 states deep, which one call frame per state could not be
  // relied on to survive.
  const std::uint32_t n = 200000;
  TestGraph g(n);
  for (std::uint32_t i = 0; i + 1 < n; ++i) g.edge(i, 0, i + 1);
  std::uint32_t count = 0;
  emit_stored_graph(g, 0u, WalkOrder::depth_first, [&](std::uint32_t) { ++count; });
  EXPECT_EQ(count, n);
}

}  // namespace
}  // namespace vesk::graph
