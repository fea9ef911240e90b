// The domain operations of the class refinement.
#include "explore/refinement/edge_tests.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "explore/refinement/refinement_graph.hpp"
#include "net/failures.hpp"

namespace vesk::refinement {
namespace {

BoundWord at(std::int32_t v, bool open = false) { return static_cast<BoundWord>(encode_bound(v, open)); }
constexpr BoundWord inf = static_cast<BoundWord>(plus_infinity);

// A negative `hi` stands for no upper end, so span(3, -1) is [3, infinity). Finite ends are
// closed.
TimeInterval span(std::int32_t lo, std::int32_t hi) {
  return hi < 0 ? TimeInterval{encode_bound(lo, false), std::nullopt}
                : TimeInterval{encode_bound(lo, false), encode_bound(hi, false)};
}

// A domain over `ts` with clock bounds [lo[i], hi[i]] and the differences
// they imply (closed bounds only).
struct Domain {
  std::vector<TransitionIndex> ts;
  FiringDomain d;
  // bounds[i] belongs to the clock of ts[i], and i is also its row and column in the domain, so
  // `bounds` needs an entry for each transition. A negative upper bound means infinity here too.
  Domain(std::vector<TransitionIndex> transitions, const std::vector<std::pair<int, int>>& bounds)
      : ts(std::move(transitions)) {
    const std::size_t n = ts.size();
    d.reshape(n);
    d.transitions = ts;
    for (std::size_t i = 0; i < n; ++i) {
      d.lower[i] = at(bounds[i].first);
      d.upper[i] = bounds[i].second < 0 ? inf : at(bounds[i].second);
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        // x_i - x_j is largest with x_i at its upper bound and x_j at its lower one. Bounds [1,6]
        // and [0,0] give at(0, 1) = 6 - 0 = 6 and at(1, 0) = 0 - 1 = -1. An unbounded x_i makes
        // its row infinite except on the diagonal.
        d.at(i, j) = i == j ? at(0) : bounds[i].second < 0 ? inf : at(bounds[i].second - bounds[j].first);
      }
    }
  }
};

TEST(CloseFiringDomain, EmptinessTable) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> bounds;
    bool open_upper;
    bool nonempty;
  } cases[] = {
      {"no variables", {}, false, true},
      {"a point", {{3, 3}}, false, true},
      {"upper below lower", {{4, 3}}, false, false},
      {"open upper on a closed lower of one value", {{3, 3}}, true, false},
      {"two clocks", {{0, 2}, {1, 5}}, false, true},
  };
  for (const Case& c : cases) {
    std::vector<TransitionIndex> ts;
    for (std::size_t i = 0; i < c.bounds.size(); ++i) ts.push_back(static_cast<TransitionIndex>(i));
    Domain d(ts, c.bounds);
    // Domain builds closed bounds only, so the open one is put in afterwards, on the first clock
    // alone: 3 <= x0 < 3 leaves no value. A case with open_upper set therefore needs at least one
    // clock.
    if (c.open_upper) d.d.upper[0] = at(c.bounds[0].second, true);
    EXPECT_EQ(close_firing_domain(d.d), c.nonempty) << c.what;
  }
}

// Closing carries the difference into the single bounds: x0 <= 5 - 2 = 3 and x1 >= 0 + 2 = 2.
TEST(CloseFiringDomain, TightensThroughADifference) {
  Domain d({0, 1}, {{0, 5}, {0, 5}});
  d.d.at(0, 1) = at(-2);  // x0 <= x1 - 2
  ASSERT_TRUE(close_firing_domain(d.d));
  EXPECT_EQ(d.d.upper[0], at(3));
  EXPECT_EQ(d.d.lower[1], at(2));
  // This goes into the domain that the first call has already closed. The two differences add up
  // to 0 <= -1, which no values satisfy.
  d.d.at(1, 0) = at(1);  // x1 - x0 <= 1 against x0 - x1 <= -2
  EXPECT_FALSE(close_firing_domain(d.d));
}

// Firing t0 after a delay d >= 0 takes t1's clock from x1 to x1 + d. The target admits at most 2,
// so the source keeps only x1 <= 2.
TEST(RestrictBySuccessor, KeepsTheClocksThatLandInTheTarget) {
  const std::vector<TimeInterval> intervals{span(0, 3), span(0, 3)};
  const std::vector<TransitionIndex> persistent{1};
  RestrictScratch scratch;
  {
    Domain source({0, 1}, {{0, 3}, {0, 3}});
    Domain target({1}, {{0, 2}});
    // The target is passed as a modifiable domain. The copy shows that with the flag false only
    // the source is narrowed.
    const FiringDomain before = target.d;
    ASSERT_TRUE(restrict_by_successor(persistent, source.d, target.d, 0, intervals, false, scratch));
    EXPECT_EQ(source.d.upper[1], at(2));
    EXPECT_EQ(target.d.upper, before.upper);
    EXPECT_EQ(target.d.table, before.table);
  }
  {
    // t1 cannot wait past 3: a target holding it at 5 is out of reach.
    Domain source({0, 1}, {{0, 3}, {0, 3}});
    Domain target({1}, {{5, 6}});
    EXPECT_FALSE(restrict_by_successor(persistent, source.d, target.d, 0, intervals, false, scratch));
  }
}

TEST(RestrictBySuccessor, UnderInclusionANewlyEnabledClockMustBeZero) {
  const std::vector<TimeInterval> intervals{span(0, 3), span(0, 3)};
  RestrictScratch scratch;
  Domain source({0}, {{0, 3}});
  Domain target({1}, {{1, 2}});  // t1 newly enabled, yet its clock is above 0
  // A refusal must leave both domains as they were, so both are copied before the call.
  const FiringDomain before_source = source.d;
  const FiringDomain before_target = target.d;
  EXPECT_FALSE(restrict_by_successor({}, source.d, target.d, 0, intervals, true, scratch));
  EXPECT_EQ(source.d.table, before_source.table);
  EXPECT_EQ(target.d.lower, before_target.lower);
  EXPECT_EQ(target.d.upper, before_target.upper);
  // At zero it is reached, and the target is brought to the firing moment.
  Domain zero({1}, {{0, 2}});
  EXPECT_TRUE(restrict_by_successor({}, source.d, zero.d, 0, intervals, true, scratch));
  // The admitted range [0,2] shrinks to the one value a newly enabled clock can have.
  EXPECT_EQ(zero.d.upper[0], at(0));
}

TEST(RestrictBySuccessor, AMissingTransitionIsAnInternalError) {
  const std::vector<TimeInterval> intervals{span(0, 3), span(0, 3), span(0, 3)};
  RestrictScratch scratch;
  Domain source({0}, {{0, 3}});
  Domain target({1}, {{0, 3}});
  // The fired transition, t2, has no clock in the source, which holds t0 alone.
  EXPECT_THROW(restrict_by_successor({}, source.d, target.d, 2, intervals, false, scratch), InternalError);
  const std::vector<TransitionIndex> persistent{1};
  // Here t1 is declared persistent and the target holds it, but the source has no clock for it to
  // persist from.
  EXPECT_THROW(restrict_by_successor(persistent, source.d, target.d, 0, intervals, false, scratch),
               InternalError);
}

TEST(SplitByFirability, TheDeadlineOfAnotherTransitionCuts) {
  // t0 [3,6] and t3 [1,1]: t0 fires only from clocks at least 2 ahead of t3's.
  const std::vector<TimeInterval> intervals{span(3, 6), span(0, 9), span(0, 9), span(1, 1)};
  Domain d({0, 3}, {{1, 6}, {0, 0}});
  SplitPieces pieces;
  // no_firability_split takes the transition's number, while split_by_firability takes its
  // position in the domain. For t0 both are 0; for t3 below they are 3 and 1.
  EXPECT_FALSE(no_firability_split(intervals, d.d, 0));
  ASSERT_TRUE(split_by_firability(intervals, d.d, 0, pieces));
  // t0 needs a delay of at least 3 - x0 and t3 allows at most 1 - x3. Both hold for some delay
  // when x3 - x0 <= 1 - 3 = -2. Piece a holds the states that can fire, and b the rest, with the
  // opposite bound made open so that the pieces do not overlap.
  EXPECT_EQ(pieces.a.at(1, 0), at(-2));       // x3 - x0 <= -2
  EXPECT_EQ(pieces.b.at(0, 1), at(2, true));  // x0 - x3 < 2
  EXPECT_EQ(d.d.at(1, 0), at(-1));            // the class itself is untouched
  // t3 fires only while t0 can still wait for it: x0 - x3 <= 6 - 1.
  EXPECT_FALSE(no_firability_split(intervals, d.d, 3));
  ASSERT_TRUE(split_by_firability(intervals, d.d, 1, pieces));
  EXPECT_EQ(pieces.a.at(0, 1), at(5));
  EXPECT_EQ(pieces.b.at(1, 0), at(-5, true));
  // With t0 no later than 5, both fire from every state.
  Domain early({0, 3}, {{1, 5}, {0, 0}});
  EXPECT_TRUE(no_firability_split(intervals, early.d, 3));
  // The largest x0 - x3 is now 5 - 0 = 5, which meets the limit for t3 exactly, so nothing lies
  // beyond the cut.
  EXPECT_FALSE(split_by_firability(intervals, early.d, 1, pieces));
}

// A cut needs the finite deadline of another transition in the domain. `one` has no other
// transition, and in `two` neither interval has an upper end.
TEST(SplitByFirability, OneTransitionOrNoDeadlineNeverCuts) {
  const std::vector<TimeInterval> intervals{span(3, 6), span(1, -1)};
  SplitPieces pieces;
  Domain one({0}, {{0, 6}});
  EXPECT_TRUE(no_firability_split(intervals, one.d, 0));
  EXPECT_FALSE(split_by_firability(intervals, one.d, 0, pieces));
  const std::vector<TimeInterval> unbounded{span(3, -1), span(1, -1)};
  Domain two({0, 1}, {{0, -1}, {0, -1}});
  EXPECT_TRUE(no_firability_split(unbounded, two.d, 0));
  EXPECT_FALSE(split_by_firability(unbounded, two.d, 0, pieces));
}

TEST(SplitBySuccessor, APersistentClockAboveTheTargetsBoundCuts) {
  const std::vector<TimeInterval> intervals{span(0, 3), span(0, 3)};
  RestrictScratch scratch;
  SplitPieces pieces;
  Domain d({0, 1}, {{0, 3}, {0, 3}});
  Domain target({1}, {{0, 2}});
  const std::vector<TransitionIndex> staying{0, 1};
  // The target comes before the class being split, the reverse of restrict_by_successor. With x1
  // <= 3 in the class and at most 2 in the target, the cut leaves x1 <= 2 in a and 2 < x1 <= 3 in
  // b.
  ASSERT_TRUE(split_by_successor(staying, target.d, d.d, 0, intervals, scratch, pieces));
  EXPECT_EQ(pieces.a.upper[1], at(2));
  EXPECT_EQ(pieces.b.lower[1], at(2, true));
  // A target as loose as the image keeps the edge stable; so does an edge
  // with no persistent transition besides t.
  Domain loose({1}, {{0, 3}});
  EXPECT_FALSE(split_by_successor(staying, loose.d, d.d, 0, intervals, scratch, pieces));
  const std::vector<TransitionIndex> only_t{0};
  EXPECT_FALSE(split_by_successor(only_t, target.d, d.d, 0, intervals, scratch, pieces));
}

TEST(CompactEdgeArray, DropsTheEntriesWithoutTarget) {
  const RefinedEdge a{0, 5}, b{1, 6}, c{2, 7}, gone{3, no_class};
  const std::vector<RefinedEdge> edges{a, gone, b, c};
  // The moved cursor is the number of kept entries before the old one. Cursor 2 at b becomes 1,
  // cursor 1 on the dropped entry becomes 1 and so points at b, and -1 stays -1.
  struct Case {
    std::int32_t cursor;
    std::int32_t moved;
  } cases[] = {{2, 1}, {1, 1}, {-1, -1}, {0, 0}, {3, 2}};
  std::vector<RefinedEdge> out;
  for (const Case& k : cases) {
    // 99 matches no expected result, so a cursor left unwritten would show.
    std::int32_t cursor = 99;
    ASSERT_TRUE(compact_edge_array(edges, k.cursor, out, cursor));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].target, 5u);
    EXPECT_EQ(out[1].target, 6u);
    EXPECT_EQ(out[2].target, 7u);
    EXPECT_EQ(cursor, k.moved) << "cursor " << k.cursor;
  }
  const std::vector<RefinedEdge> whole{a, b};
  std::int32_t cursor = 1;
  // With nothing to drop the call returns false; a list with no kept entry still returns true and
  // empties `out`.
  EXPECT_FALSE(compact_edge_array(whole, 1, out, cursor));
  const std::vector<RefinedEdge> none{gone, gone};
  ASSERT_TRUE(compact_edge_array(none, -1, out, cursor));
  EXPECT_TRUE(out.empty());
}

TEST(EdgeLabels, ThreeFormsOfOneTransition) {
  EXPECT_EQ(edge_state(4), EdgeState::stable);
  EXPECT_EQ(edge_state(to_check_label(4)), EdgeState::to_check);
  EXPECT_EQ(edge_state(fresh_label(4)), EdgeState::fresh);
  // Transition 0 is tried as well because a mere change of sign could not tell its fresh label
  // from its stable one.
  EXPECT_EQ(edge_state(fresh_label(0)), EdgeState::fresh);
  for (const std::int32_t l : {4, to_check_label(4), fresh_label(4)}) EXPECT_EQ(edge_transition(l), 4);
}

}  // namespace
}  // namespace vesk::refinement
