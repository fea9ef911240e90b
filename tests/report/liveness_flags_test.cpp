/*
 * Checks which transitions are live or dead and which states are live or deadlocked, on graphs
 * small enough to follow by hand. A test adds edges as source, transition and target, sets the
 * component numbers itself, and then has the flags computed from state 0. States in a terminal
 * component are live; a transition is live when it fires in every terminal component, and dead
 * when it fires nowhere.
 */
#include "report/liveness_flags.hpp"

#include <gtest/gtest.h>

#include "graph/test_graph.hpp"

namespace vesk::report {
namespace {

using testing::TestGraph;
using Bytes = std::vector<std::uint8_t>;
using Bits = std::vector<bool>;

// Keeps the per-transition and per-state flags next to the returned summary and member lists.
struct Computed {
  LivenessFlags flags;
  LivenessResult<std::uint32_t> result;
};

// The graph is passed as non-const because the computation threads its component lists through the
// link cells.
Computed compute(TestGraph& g, std::int32_t components, std::size_t transitions,
                 graph::WalkOrder order = graph::WalkOrder::breadth_first) {
  Computed c;
  c.result = compute_liveness_flags(g, 0u, components, transitions, order, c.flags);
  return c;
}

TEST(LivenessFlags, OneStronglyConnectedGraph) {
  // 0 -t0-> 1 -t1-> 0, t2 never fires.
  TestGraph g(2);
  g.edge(0, 0, 1);
  g.edge(1, 1, 0);
  g.nodes[0].component = g.nodes[1].component = 0;
  for (auto order : {graph::WalkOrder::breadth_first, graph::WalkOrder::depth_first}) {
    // Each walk order starts from its own copy, since the computation writes to the graph.
    TestGraph copy = g;
    const Computed c = compute(copy, 1, 3, order);
    EXPECT_EQ(c.flags.live_transitions, (Bytes{1, 1, 0}));
    EXPECT_EQ(c.flags.dead_transitions, (Bytes{0, 0, 1}));
    EXPECT_EQ(c.flags.live_states, (Bits{true, true}));
    EXPECT_EQ(c.flags.deadlock_states, (Bits{false, false}));
    EXPECT_FALSE(c.result.all_live);
  }
}

TEST(LivenessFlags, InitialDeadlock) {
  TestGraph g(1);
  // A pending edge isn't a successor, so state 0 counts as a deadlock. As a terminal component on
  // its own it is also live.
  g.edge(0, 0, TestGraph::pending);
  g.nodes[0].component = 0;
  const Computed c = compute(g, 1, 2);
  EXPECT_EQ(c.flags.deadlock_states, (Bits{true}));
  EXPECT_EQ(c.flags.live_states, (Bits{true}));
  EXPECT_EQ(c.flags.dead_transitions, (Bytes{1, 1}));
  EXPECT_EQ(c.flags.live_transitions, (Bytes{0, 0}));
  const LivenessCounts n = count_liveness_flags(c.flags);
  EXPECT_EQ(n.deadlock_states, 1);
  EXPECT_EQ(n.live_states, 1);
  EXPECT_EQ(n.dead_transitions, 2);
  EXPECT_EQ(n.live_transitions, 0);

  TestGraph empty_net(1);
  empty_net.nodes[0].component = 0;
  // Without transitions there is none that fails to be live, so all_live holds even in this
  // deadlock.
  EXPECT_TRUE(compute(empty_net, 1, 0).result.all_live);
}

TEST(LivenessFlags, TwoTerminalComponents) {
  // 0 -t0-> 1 (self-loop t1), 0 -t2-> 2 (self-loop t0); components 0:{1}, 1:{2}, 2:{0}.
  TestGraph g(3);
  g.edge(0, 0, 1);
  g.edge(0, 2, 2);
  g.edge(1, 1, 1);
  g.edge(2, 0, 2);
  g.nodes[1].component = 0;
  g.nodes[2].component = 1;
  g.nodes[0].component = 2;
  const Computed c = compute(g, 3, 3);
  EXPECT_EQ(c.flags.live_states, (Bits{false, true, true}));
  EXPECT_EQ(c.flags.deadlock_states, (Bits{false, false, false}));  // self-loops count
  // State 1 repeats t1 and state 2 repeats t0, so no transition fires in both terminal components.
  // Leaving state 0 once is enough to keep t2 from being dead.
  EXPECT_EQ(c.flags.live_transitions, (Bytes{0, 0, 0}));
  EXPECT_EQ(c.flags.dead_transitions, (Bytes{0, 0, 0}));
  // Member lists are threaded through the link cells.
  EXPECT_EQ(c.result.component_lists[2], 0u);
  EXPECT_EQ(g.link(0), TestGraph::no);
}

TEST(LivenessFlags, UnnumberedStatesAndAbsentTargetsContributeNothing) {
  TestGraph g(2);
  g.edge(0, 0, 1);
  g.edge(0, 1, TestGraph::no_successor);
  // With zero components no state is examined, so no deadlock is reported and the live flags keep
  // their starting value of 1.
  const Computed none = compute(g, 0, 2);
  EXPECT_EQ(none.flags.deadlock_states, (Bits{false, false}));
  EXPECT_EQ(none.flags.live_transitions, (Bytes{1, 1}));
  EXPECT_TRUE(none.result.component_lists.empty());

  // State 0 now belongs to a component, but its one real edge leads to an unnumbered state and
  // isn't counted, so it ends up as a deadlock.
  g.nodes[0].component = 1;  // state 1 carries no component
  const Computed c = compute(g, 2, 2);
  EXPECT_EQ(c.flags.deadlock_states, (Bits{true, false}));
  EXPECT_EQ(c.flags.dead_transitions, (Bytes{1, 1}));
}

TEST(LivenessFlags, AllFlagsSet) {
  // An empty list passes, as no flag in it is unset.
  EXPECT_TRUE(all_flags_set({}));
  EXPECT_TRUE(all_flags_set({1, 1}));
  EXPECT_FALSE(all_flags_set({1, 0, 1}));
}

}  // namespace
}  // namespace vesk::report
