/*
 * Counts the reachable states of a four-state graph through sinks that emit_stored_graph feeds
 * from state 0, the observing sinks reading markings from MarkedGraph and each leaving its total
 * in a counter the test owns.
 */
#include "lts/marking_sinks.hpp"

#include <gtest/gtest.h>

#include "graph/stored_graph_walk.hpp"
#include "graph/test_graph.hpp"
#include "net/net.hpp"

namespace vesk::lts {
namespace {

using graph::emit_stored_graph;
using graph::WalkOrder;

struct MarkedGraph : testing::TestGraph {
  using TestGraph::TestGraph;
  std::vector<SparseMarking> markings;
  void marking_cells(State s, SparseMarking& out) const { out = markings[s]; }
};

TEST(MarkingSinks, CountsObservedStatesOfReachableStates) {
  Net net;
  net.place_names = {"p", "q"};
  // Index -1 gives p no label, while q points at lab.
  net.place_labels = {{"{}", "lab"}, {-1, 1}};
  // 0 {} -> 1 {p} -> 2 {q*w}; 3 {p} is not reachable.
  MarkedGraph g(4);
  g.markings = {{}, {{0, 1}}, {{1, -1}}, {{0, 1}}};
  g.edge(0, 0, 1);
  g.edge(1, 0, 2);
  std::int64_t observed = 0;
  std::int64_t all = 0;
  emit_stored_graph(g, 0u, WalkOrder::breadth_first,
                    CountObservedAndDivergent<MarkedGraph>{{&net, &g, false, &observed}, &all});
  // State 0 has an empty marking, so of the three states reached only 1 and 2 count as observed.
  EXPECT_EQ(observed, 2);
  EXPECT_EQ(all, 3);
  observed = 0;
  emit_stored_graph(g, 0u, WalkOrder::depth_first,
                    CountObservedStates<MarkedGraph>{&net, &g, true, &observed});
  EXPECT_EQ(observed, 1);  // only q carries a label
  std::int64_t divergent = 0;
  emit_stored_graph(g, 0u, WalkOrder::breadth_first, CountDivergentStates{&divergent});
  EXPECT_EQ(divergent, 3);
}

}  // namespace
}  // namespace vesk::lts
