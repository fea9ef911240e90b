#include <gtest/gtest.h>

#include <vector>

#include "net/marking.hpp"
#include "net/net.hpp"

namespace vesk {
namespace {

using M = SparseMarking;
using List = std::vector<TransitionIndex>;

// t0: ordinary weight 2 from p0; t1: no input; t2: ordinary 1 and test 3 on p1;
// t3: inhibitor 2 on p2. t0 also has a stopwatch arc of weight 2 from p1.
Net sample_net() {
  Net net;
  net.place_names = {"p0", "p1", "p2"};
  net.transition_names = {"t0", "t1", "t2", "t3"};
  net.input_conditions = {{{0, 2, 2, 0}}, {}, {{1, 1, 3, 0}}, {{2, 0, 0, 2}}};
  net.stopwatch_conditions = {{{1, 0, 2, 0}}, {}, {}, {}};
  return net;
}

TEST(ListEnabledTransitions, PlainListingInAscendingOrder) {
  const Net net = sample_net();
  MarkingWorkspace ws = make_marking_workspace(3);
  EXPECT_EQ(list_enabled_transitions_plain(net, ws, M{{0, 7}, {1, 5}}), (List{0, 1, 2, 3}));
  EXPECT_EQ(list_enabled_transitions_plain(net, ws, M{{1, 2}, {2, 2}}), (List{1}));
  EXPECT_EQ(ws.dense, (DenseMarking{0, 2, 2}));  // the last expansion stays
}

TEST(ListEnabledTransitions, MultienablednessAndMinimumLimits) {
  const Net net = sample_net();
  MarkingWorkspace ws = make_marking_workspace(3);
  struct Case {
    EnablingLimits limits;
    M marking;
    EnablingOutcome outcome;
    List enabled;  // checked when the outcome is ok
  };
  using enum EnablingStatus;
  const std::vector<Case> cases = {
      {{0, 0}, {{0, 7}, {1, 5}}, {}, {0, 1, 2, 3}},
      {{5, 0}, {{0, 7}, {1, 5}}, {}, {0, 1, 2, 3}},
      // Degrees 3, -1, 5, -1: the highest index above the limit is reported.
      {{2, 0}, {{0, 7}, {1, 5}}, {multienabledness_overflow, 2}, {}},
      {{2, 0}, {{0, 7}}, {multienabledness_overflow, 0}, {}},
      {{1, 0}, {}, {}, {1, 3}},  // no consumed token: no limit
      {{0, 4}, {{0, 7}, {1, 5}}, {}, {0, 1, 2, 3}},
      {{0, 5}, {{0, 7}, {1, 5}}, {too_few_enabled, -1}, {}},
      {{0, 2}, {}, {}, {1, 3}},
      {{0, 3}, {}, {too_few_enabled, -1}, {}},
  };
  for (const auto& c : cases) {
    List out{9};
    const EnablingOutcome got = list_enabled_transitions(net, c.limits, ws, c.marking, out);
    EXPECT_EQ(got, c.outcome) << c.limits.multienabledness << " " << c.limits.min_enabled;
    if (got.status == ok) {
      EXPECT_EQ(out, c.enabled);
    }
  }
}

TEST(ExpandSparseMarking, TestsTheStopwatchConditionsOfOneTransition) {
  const Net net = sample_net();
  MarkingWorkspace ws = make_marking_workspace(3);
  EXPECT_FALSE(expand_sparse_marking(net, ws, M{{0, 4}, {1, 1}}, 0));
  EXPECT_EQ(ws.dense, (DenseMarking{4, 1, 0}));
  EXPECT_TRUE(expand_sparse_marking(net, ws, M{{1, 2}}, 0));
  EXPECT_TRUE(expand_sparse_marking(net, ws, M{}, 1));
}

}  // namespace
}  // namespace vesk
