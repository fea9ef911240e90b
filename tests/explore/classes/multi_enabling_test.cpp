#include "explore/classes/multi_enabling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "class_net_fixture.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using List = std::vector<TransitionIndex>;
using Conditions = std::vector<InputCondition>;

TEST(EnablingDegree, CountsInstancesByConsumedWeight) {
  struct Case {
    Conditions conditions;  // {place, consume, need, inhibitor}
    SparseMarking marking;
    std::int32_t degree;
  };
  const std::vector<Case> cases = {
      {{{0, 1, 1, 0}}, {{0, 1}}, 1},
      {{{0, 1, 1, 0}}, {{0, 3}}, 3},
      {{{0, 2, 2, 0}}, {{0, 3}}, 1},
      {{{0, 1, 3, 0}}, {{0, 2}}, 0},                        // 2 div 1 = 2, but 3 are required
      {{{0, 1, 3, 0}}, {{0, 5}}, 5},                        // the test weight does not divide
      {{{0, 1, 1, 0}, {1, 0, 0, 2}}, {{0, 2}, {1, 2}}, 0},  // inhibitor reached
      {{{0, 1, 1, 0}, {1, 0, 0, 2}}, {{0, 2}, {1, 1}}, 2},  // inhibitor below its limit
      {{{0, 1, 1, 0}, {1, 0, 0, 1}}, {{0, 2}}, 2},          // an unmarked place counts 0
      {{{0, 0, 1, 0}}, {{0, 4}}, -1},                       // nothing consumed: unbounded
      {{}, {}, -1},
      {{{0, 1, 1, 0}, {2, 2, 2, 0}}, {{0, 4}, {1, 9}, {2, 5}}, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(enabling_degree(cases[i].conditions, cases[i].marking), cases[i].degree) << "case " << i;
  }
}

// t0 takes one token from p0, t1 two tokens from p0, t2 one from p1.
Net degree_net() {
  return class_net(2, {{0, 3}, {1, 1}},
                   {{{{0, 1, 1, 0}}, {{0, -1}}, interval(0, 1)},
                    {{{0, 2, 2, 0}}, {{0, -2}}, interval(0, 1)},
                    {{{1, 1, 1, 0}}, {{1, -1}}, interval(0, 1)}});
}

TEST(ListEnablingDegrees, LimitAndInstanceList) {
  const Net net = degree_net();
  std::vector<std::int32_t> degrees;
  MarkingWorkspace workspace;
  EXPECT_EQ(list_enabling_degrees(net, net.initial_marking, 0, workspace, degrees), std::nullopt);
  EXPECT_EQ(degrees, (std::vector<std::int32_t>{3, 1, 1}));
  List instances;
  expand_by_degree(degrees, instances);
  EXPECT_EQ(instances, (List{0, 0, 0, 1, 2}));
  // A degree equal to the limit is accepted; the first one above it is named.
  EXPECT_EQ(list_enabling_degrees(net, net.initial_marking, 3, workspace, degrees), std::nullopt);
  EXPECT_EQ(list_enabling_degrees(net, net.initial_marking, 2, workspace, degrees), 0);
  EXPECT_THROW(expand_by_degree(std::vector<std::int32_t>{1, -1}, instances), InternalError);
}

struct Firing {
  List disabled;
  List newly_enabled;
  friend bool operator==(const Firing&, const Firing&) = default;
};

Firing fire(const Net& net, const List& transitions, TransitionIndex t, bool inhibitor_arcs = false) {
  MultiFiring out;
  MarkingWorkspace workspace;
  const auto over =
      fire_transition_multi(net, transitions, net.initial_marking, t, {0, inhibitor_arcs}, workspace, out);
  EXPECT_EQ(over, std::nullopt);
  return {out.disabled, out.newly_enabled};
}

TEST(FireTransitionMulti, InstancesThatPersistAndStartAfresh) {
  // t0: p0 -> p1; p0 holds 2: firing one instance leaves the other persistent.
  const Net twice = class_net(2, {{0, 2}}, {{{{0, 1, 1, 0}}, {{0, -1}, {1, 1}}, interval(0, 1)}});
  EXPECT_EQ(fire(twice, {0, 0}, 0), (Firing{{0}, {}}));

  // t0: p0 -> p0 p0 refills its input: the fired instance goes, and both
  // instances of the new marking start afresh.
  const Net refill = class_net(1, {{0, 1}}, {{{{0, 1, 1, 0}}, {{0, 1}}, interval(0, 1)}});
  EXPECT_EQ(fire(refill, {0}, 0), (Firing{{0}, {0, 0}}));

  // t0: p0 -> p1 disables t1 (which shares p0) and enables t2 twice
  // (t1 and t2: p0 and p1 -> nothing).
  const Net conflict = class_net(2, {{0, 1}},
                                 {{{{0, 1, 1, 0}}, {{0, -1}, {1, 2}}, interval(0, 1)},
                                  {{{0, 1, 1, 0}}, {{0, -1}}, interval(0, 1)},
                                  {{{1, 1, 1, 0}}, {{1, -1}}, interval(0, 1)}});
  EXPECT_EQ(fire(conflict, {0, 1}, 0), (Firing{{0, 1}, {2, 2}}));
}

TEST(FireTransitionMulti, InhibitorArcsDisableBySurvivorCount) {
  // t0: a -> b r; t1: b -> ; t2: c, with r inhibiting it at 1. From a, b, c
  // the intermediate marking enables t1 and t2 once, the new one t1 twice and
  // t2 no more: t2 does not survive although the list of survivors is not
  // contained in the new instances.
  const Net net = class_net(4, {{0, 1}, {1, 1}, {2, 1}},
                            {{{{0, 1, 1, 0}}, {{0, -1}, {1, 1}, {3, 1}}, interval(0, 1)},
                             {{{1, 1, 1, 0}}, {{1, -1}}, interval(0, 1)},
                             {{{2, 1, 1, 0}, {3, 0, 0, 1}}, {{2, -1}}, interval(0, 1)}});
  EXPECT_EQ(fire(net, {0, 1, 2}, 0, true), (Firing{{0, 2}, {1}}));
}

TEST(FireTransitionMulti, LimitAtTheNewMarkingFirst) {
  // t0: p0 -> p1 p1; t1 takes from p1. At the new marking t1 has degree 2.
  const Net net = class_net(
      2, {{0, 1}},
      {{{{0, 1, 1, 0}}, {{0, -1}, {1, 2}}, interval(0, 1)}, {{{1, 1, 1, 0}}, {{1, -1}}, interval(0, 1)}});
  MultiFiring out;
  MarkingWorkspace workspace;
  EXPECT_EQ(fire_transition_multi(net, List{0}, net.initial_marking, 0, {1, false}, workspace, out), 1);
  EXPECT_EQ(fire_transition_multi(net, List{0}, net.initial_marking, 0, {2, false}, workspace, out),
            std::nullopt);
}

// Taking again only the degrees that a firing touches gives the lists of
// taking every degree, the limit included, from every class instance list.
TEST(FireTransitionMultiFromEnabled, SameAsTakingEveryDegree) {
  std::mt19937 rng(26);
  for (int round = 0; round < 300; ++round) {
    const Net net = random_net(rng);
    // The starts refuse transitions that consume nothing.
    if (std::any_of(net.pre.begin(), net.pre.end(), [](const SparseMarking& pre) { return pre.empty(); })) {
      continue;
    }
    const FiringNeighbours neighbours(net);
    MarkingWorkspace workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
    MultiFiring full;
    MultiFiring incremental;
    std::vector<std::int32_t> degrees;
    List instances;
    for (int sample = 0; sample < 10; ++sample) {
      SparseMarking marking;
      for (std::int32_t p = 0; p < static_cast<std::int32_t>(net.place_count()); ++p) {
        if (const auto count = static_cast<TokenCount>(rng() % 5); count > 0) marking.push_back({p, count});
      }
      if (list_enabling_degrees(net, marking, 0, workspace, degrees)) continue;
      if (std::find(degrees.begin(), degrees.end(), -1) != degrees.end()) continue;
      expand_by_degree(degrees, instances);
      for (const std::int32_t limit : {0, 2}) {
        if (limit > 0 && *std::max_element(degrees.begin(), degrees.end()) > limit) continue;
        for (const bool inhibitor_arcs : {false, true}) {
          const MultiEnablingContext context{limit, inhibitor_arcs};
          for (const TransitionIndex t : instances) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample << " t" << t);
            const auto a = fire_transition_multi(net, instances, marking, t, context, workspace, full);
            const auto b = fire_transition_multi_from_enabled(net, neighbours, instances, marking, t, context,
                                                              workspace, incremental);
            ASSERT_EQ(b, a);
            if (a) continue;
            ASSERT_EQ(incremental.disabled, full.disabled);
            ASSERT_EQ(incremental.newly_enabled, full.newly_enabled);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vesk::classes
