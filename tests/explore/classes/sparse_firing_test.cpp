/*
 * Checks what one firing does to a class: which transitions stay enabled, which are disabled,
 * which start afresh, and what marking results. Staying is decided after t has taken its tokens
 * and before it puts any back, while newly enabled transitions are found at the resulting marking.
 * A small net fixes the expected lists by hand, then random nets compare the incremental path with
 * the full one.
 */
#include "explore/classes/sparse_firing.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "class_net_fixture.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using List = std::vector<TransitionIndex>;

// t0 and t1 compete for p0 (t0 puts a token in p1), t2 needs nothing, t3
// tests p0 and is inhibited by a token in p1, t4 takes p0 and puts it back.
Net conflict_net() {
  // The initial marking is empty because the tests pass their own markings.
  return class_net(3, {},
                   {{{{0, 1, 1, 0}}, {{0, -1}, {1, 1}}, interval(0, 1)},
                    {{{0, 1, 1, 0}}, {{0, -1}, {2, 1}}, interval(0, 1)},
                    {{}, {}, interval(0, 1)},
                    {{{0, 0, 1, 0}, {1, 0, 0, 1}}, {}, interval(0, 1)},
                    {{{0, 1, 1, 0}}, {}, interval(0, 1)}});
}

// A transition can be in both staying and newly_enabled: the fired one starts afresh even when
// enough tokens are left for it.
struct FiringCase {
  const char* name;
  SparseMarking marking;
  TransitionIndex t;
  bool inhibitor_arcs;
  List staying, disabled, newly_enabled;
};

TEST(FireTransitionSparse, PersistentDisabledAndNewlyEnabled) {
  const Net net = conflict_net();
  const List all = {0, 1, 2, 3, 4};
  // With two tokens in p0, firing t0 leaves one, so all five are still enabled in between. With
  // inhibitor_arcs set, the token that t0 adds to p1 counts too and moves t3 to disabled.
  const std::vector<FiringCase> cases = {
      {"t disabled by its own firing, conflict lost", {{0, 1}}, 0, false, {2}, {0, 1, 3, 4}, {}},
      {"tokens for a second firing", {{0, 2}}, 0, false, {0, 1, 2, 3, 4}, {}, {0}},
      {"an inhibitor cuts a transition off", {{0, 2}}, 0, true, {0, 1, 2, 4}, {3}, {0}},
      {"tokens put back re-enable the losers", {{0, 1}}, 4, false, {2}, {0, 1, 3, 4}, {0, 1, 3, 4}},
  };
  MarkingWorkspace workspace = make_marking_workspace(3);
  SparseFiring firing;
  for (const FiringCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FiringContext context{c.inhibitor_arcs};
    fire_transition_sparse(net, context, workspace, all, c.t, c.marking, firing);
    EXPECT_EQ(firing.staying, c.staying);
    EXPECT_EQ(firing.disabled, c.disabled);
    EXPECT_EQ(firing.newly_enabled, c.newly_enabled);
    // The intermediate step run by itself must agree on staying. It writes into the same firing,
    // so the other lists are compared first.
    marking_minus_pre(net, c.marking, c.t, context, workspace, all, firing);
    EXPECT_EQ(firing.staying, c.staying);
  }
}

// The enabled set carried from the parent gives the lists that testing every
// transition again gives, also for a class holding only part of it.
TEST(FireTransitionFromEnabled, SameAsTestingEveryTransition) {
  std::mt19937 rng(25);
  for (int round = 0; round < 300; ++round) {
    const Net net = random_net(rng);
    // Neighbours and workspace depend on the net, so they are built once per round and shared by
    // its samples.
    const FiringNeighbours neighbours(net);
    MarkingWorkspace workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
    SparseFiring full;
    SparseFiring incremental;
    for (int sample = 0; sample < 10; ++sample) {
      SparseMarking marking;
      for (std::int32_t p = 0; p < static_cast<std::int32_t>(net.place_count()); ++p) {
        // Counts run from 0 to 3; empty places are left out, and places are added in ascending
        // order.
        if (const auto count = static_cast<TokenCount>(rng() % 4); count > 0) marking.push_back({p, count});
      }
      const List enabled = list_enabled_transitions_plain(net, workspace, marking);
      List part;
      for (const TransitionIndex u : enabled) {
        if (rng() % 3 != 0) part.push_back(u);
      }
      for (const bool inhibitor_arcs : {false, true}) {
        const FiringContext context{inhibitor_arcs};
        for (const List& transitions : {enabled, part}) {
          for (const TransitionIndex t : transitions) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " sample " << sample << " t" << t);
            fire_transition_sparse(net, context, workspace, transitions, t, marking, full);
            // enabled stays the parent's whole set even when transitions is only part of it.
            fire_transition_from_enabled(net, neighbours, context, workspace, transitions, enabled, t,
                                         marking, incremental);
            ASSERT_EQ(incremental.staying, full.staying);
            ASSERT_EQ(incremental.enabled_after, full.enabled_after);
            ASSERT_EQ(incremental.disabled, full.disabled);
            ASSERT_EQ(incremental.newly_enabled, full.newly_enabled);
          }
        }
      }
    }
  }
}

TEST(SuccessorMarking, PlaceBound) {
  const Net net = conflict_net();
  SparseMarking out;
  // p1 reaches 1, equal to the bound, and p0 drops out of the marking at 0.
  EXPECT_EQ(successor_marking(net, SparseMarking{{0, 1}}, 0, 1, out), std::nullopt);
  EXPECT_EQ(out, (SparseMarking{{1, 1}}));
  // p1 would reach 2 and is named as the place above the bound; a bound of 0 means no limit.
  EXPECT_EQ(successor_marking(net, SparseMarking{{0, 1}, {1, 1}}, 0, 1, out), 1);
  EXPECT_EQ(successor_marking(net, SparseMarking{{0, 1}, {1, 1}}, 0, 0, out), std::nullopt);
  EXPECT_EQ(out, (SparseMarking{{1, 2}}));
}

}  // namespace
}  // namespace vesk::classes
