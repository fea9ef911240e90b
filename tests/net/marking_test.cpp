/*
 * Checks the operations on sparse markings, which are lists of place and count cells in ascending
 * place order with zero counts left out and -1 standing for omega. Expansion, sums, bounded
 * successor steps and comparison are compared with worked results, and comparison also with a
 * plain dense model on random markings. The CPU time limit and the arena that numbers stored
 * markings are tested on their own. Much of the care goes to the edges of the int32 range.
 */
#include "net/marking.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vesk {
namespace {

using M = SparseMarking;

// The workspace is reused between expansions, so places without a cell must be set back to 0 or
// old counts would leak into the next marking.
TEST(LoadDenseMarking, FillsEveryPlaceAndOverwritesTheLastExpansion) {
  MarkingWorkspace ws = make_marking_workspace(6);
  load_dense_marking(ws, M{{1, 2}, {4, 1}});
  EXPECT_EQ(ws.dense, (DenseMarking{0, 2, 0, 0, 1, 0}));
  load_dense_marking(ws, M{{5, -1}});
  EXPECT_EQ(ws.dense, (DenseMarking{0, 0, 0, 0, 0, -1}));
  load_dense_marking(ws, M{});
  EXPECT_EQ(ws.dense, (DenseMarking(6, 0)));
}

TEST(LoadDenseMarking, RefusesCellsOutsideThePlaces) {
  MarkingWorkspace ws = make_marking_workspace(3);
  EXPECT_THROW(load_dense_marking(ws, M{{3, 1}}), InternalError);
  // Cells must come in ascending place order; place 1 after place 2 is refused although both
  // exist.
  EXPECT_THROW(load_dense_marking(ws, M{{2, 1}, {1, 1}}), InternalError);
}

TEST(SparseSums, MergeAndDifference) {
  // Place 2 sums to -2 + 2 = 0 and its cell disappears. Keeping a zero cell would break equality
  // between markings with the same counts.
  EXPECT_EQ(merge_sparse_sum(M{{0, 1}, {2, -2}}, M{{2, 2}, {3, 5}}), (M{{0, 1}, {3, 5}}));
  EXPECT_EQ(merge_sparse_sum(M{}, M{{1, 4}}), (M{{1, 4}}));
  EXPECT_EQ(merge_sparse_sum(M{{7, 1}}, M{}), (M{{7, 1}}));
  EXPECT_EQ(merge_sparse_sum(M{{1, 3}, {4, 1}}, M{{0, 2}, {4, 2}, {6, 1}}),
            (M{{0, 2}, {1, 3}, {4, 3}, {6, 1}}));
  // b - a: a place only in a comes out negated.
  EXPECT_EQ(sparse_difference(M{{0, 1}, {2, 3}}, M{{0, 1}, {1, 4}, {2, 5}}), (M{{1, 4}, {2, 2}}));
  EXPECT_EQ(sparse_difference(M{{0, 2}, {3, 1}}, M{{1, 1}}), (M{{0, -2}, {1, 1}, {3, -1}}));
  EXPECT_EQ(sparse_difference(M{}, M{}), M{});
}

TEST(SparseSums, CountsLeavingTheIntRangeRaise) {
  try {
    (void)merge_sparse_sum(M{{0, 1}, {3, 2000000000}}, M{{3, 2000000000}});
    FAIL() << "no overflow";
  } catch (const CountOverflow& e) {
    EXPECT_EQ(e.place, 3);
  }
  // Negating the lowest int32 gives 2147483648, one more than the type can hold.
  EXPECT_THROW((void)sparse_difference(M{{1, -2147483647 - 1}}, M{}), CountOverflow);
  EXPECT_THROW((void)sparse_difference(M{{1, 2000000000}}, M{{1, -2000000000}}), CountOverflow);
}

TEST(AddMarkingDeltaBounded, ChecksOnlyChangedCounts) {
  struct Case {
    M delta, marking;
    std::optional<PlaceIndex> overflow;
    M want;
  };
  // All cases use bound 3. A count already above it passes when the delta leaves that place alone,
  // and a count that falls to 0 loses its cell.
  const std::vector<Case> cases = {
      {{{0, 1}}, {{0, 3}}, 0, {}},
      {{{0, 1}}, {{0, 2}}, std::nullopt, {{0, 3}}},
      {{{1, 1}}, {{5, 7}}, std::nullopt, {{1, 1}, {5, 7}}},  // place 5 unchanged
      {{{0, 4}, {2, 5}}, {}, 0, {}},                         // lowest failing place
      {{{0, -3}, {2, 1}}, {{0, 3}, {2, 9}}, 2, {}},          // 0 drops unchecked, then 2
      {{{0, -3}, {4, 2}}, {{0, 3}, {1, 8}}, std::nullopt, {{1, 8}, {4, 2}}},
      {{{3, 2147483647}}, {{3, 5}}, 3, {}},  // past int32: above every bound
  };
  for (const auto& c : cases) {
    // The stale cell shows that a successful call replaces the output. After an overflow the
    // contents are not checked, so callers should not rely on them.
    M out{{9, 9}};
    const auto overflow = add_marking_delta_bounded(c.delta, c.marking, 3, out);
    EXPECT_EQ(overflow, c.overflow);
    if (!overflow) {
      EXPECT_EQ(out, c.want);
    }
  }
}

// A bound of 0 or below means no chosen bound, and the largest int32 then limits the count:
// 2147483000 + 647 reaches it exactly, and 648 is one too many.
TEST(AddMarkingDeltaBounded, WithoutBoundStopsAtTheLargestCount) {
  M out;
  EXPECT_EQ(add_marking_delta_bounded(M{{0, 647}}, M{{0, 2147483000}}, 0, out), std::nullopt);
  EXPECT_EQ(out, (M{{0, 2147483647}}));
  EXPECT_EQ(add_marking_delta_bounded(M{{0, 648}}, M{{0, 2147483000}}, 0, out), 0);
  // Places 1 and 4 both overflow; the lower one is reported.
  EXPECT_EQ(add_marking_delta_bounded(M{{1, 2147483647}, {4, 1}}, M{{1, 1}, {4, 2147483647}}, -1, out), 1);
  EXPECT_EQ(add_marking_delta_bounded(M{{2, 1}}, M{{2, 2147483647}}, 2147483647, out), 2);
  TokenCount sum = 0;
  EXPECT_FALSE(add_count_bounded(2147483647, 1, successor_count_bound(0), sum));
  EXPECT_TRUE(add_count_bounded(2147483000, 647, successor_count_bound(0), sum));
  EXPECT_EQ(sum, 2147483647);
  EXPECT_TRUE(add_count_bounded(5, -5, successor_count_bound(3), sum));
  EXPECT_EQ(sum, 0);
  EXPECT_FALSE(add_count_bounded(3, 1, successor_count_bound(3), sum));
}

// The flag says whether b covers a, that is, whether each count of a is matched or exceeded in b.
struct CompareCase {
  M a, b;
  bool covered;
  MarkingOrder order;
};

TEST(CompareMarkings, OrderAndCoveringFlag) {
  using enum MarkingOrder;
  // The order is decided at the lowest place where the counts differ, with a missing cell read as
  // 0. {{2, 1}, {3, 5}} is less than {{1, 7}, {3, 4}} because 0 < 7 at place 1, yet it is not
  // covered, since place 2 has 1 against 0.
  const std::vector<CompareCase> cases = {
      {{}, {}, true, equal},
      {{}, {{0, 1}}, true, less},
      {{{0, 1}}, {}, false, greater},
      {{{0, 1}}, {{1, 1}}, false, greater},
      {{{1, 1}}, {{0, 1}, {1, 2}}, true, less},
      {{{0, 1}, {2, 1}}, {{0, 2}}, false, less},
      {{{0, 2}}, {{0, 1}, {5, 1}}, false, greater},
      {{{0, 1}, {3, 4}}, {{0, 1}, {3, 4}}, true, equal},
      {{{0, 1}, {3, 4}}, {{0, 2}, {1, 1}, {3, 4}}, true, less},
      {{{2, 1}, {3, 5}}, {{1, 7}, {3, 4}}, false, less},
      {{{2, 1}, {3, 5}}, {{1, 7}, {2, 3}, {3, 6}}, true, less},
      // Omega stays the smallest count for the order, but covers everything.
      {{{0, -1}}, {{0, 1}}, false, less},
      {{{0, 1}}, {{0, -1}}, true, greater},
      {{{0, 1}, {2, 9}}, {{0, -1}, {2, -1}}, true, greater},
      {{{0, 1}, {2, 9}}, {{0, -1}, {2, 8}}, false, greater},
      {{{1, -1}}, {{0, 1}, {1, -1}}, true, less},
      {{{1, -1}}, {{0, 1}, {1, 5}}, false, less},
      {{{0, -1}, {1, 2}}, {{0, -1}, {1, 3}}, true, less},
  };
  for (const auto& c : cases) {
    const MarkingComparison got = compare_markings(c.a, c.b);
    EXPECT_EQ(got.order, c.order) << ::testing::PrintToString(c.a.size()) << " vs "
                                  << ::testing::PrintToString(c.b.size());
    EXPECT_EQ(got.covered, c.covered);
    EXPECT_EQ(compare_marking_order(c.a, c.b), c.order);
  }
}

// Walking the places upward and skipping zeros gives the cell order and the form that the
// comparisons expect.
M dense_to_sparse(const std::vector<TokenCount>& dense) {
  M m;
  for (std::size_t p = 0; p < dense.size(); ++p) {
    if (dense[p] != 0) m.push_back({static_cast<PlaceIndex>(p), dense[p]});
  }
  return m;
}

TEST(CompareMarkings, AgreesWithTheDenseOrderAndCoveringOnRandomMarkings) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> count(-1, 2);
  for (int round = 0; round < 2000; ++round) {
    std::vector<TokenCount> x(4), y(4);
    for (auto& v : x) v = count(rng);
    for (auto& v : y) v = count(rng);
    // Dense vectors without omega compare lexicographically; use 0..2 for that.
    std::vector<TokenCount> xo = x, yo = y;
    // Omega becomes 0 here, because the sparse order puts -1 below positive counts and the dense
    // order is wanted on ordinary counts.
    for (auto& v : xo) v = v < 0 ? 0 : v;
    for (auto& v : yo) v = v < 0 ? 0 : v;
    const auto order = compare_markings(dense_to_sparse(xo), dense_to_sparse(yo)).order;
    const auto want = xo < yo ? MarkingOrder::less : xo == yo ? MarkingOrder::equal : MarkingOrder::greater;
    EXPECT_EQ(order, want);

    bool covers = true;
    for (std::size_t p = 0; p < 4; ++p) {
      // Omega in y covers any count, while omega in x is covered by omega alone.
      const bool ok = y[p] == -1 || (x[p] != -1 && x[p] <= y[p]);
      covers = covers && ok;
    }
    const M a = dense_to_sparse(x);
    const M b = dense_to_sparse(y);
    EXPECT_EQ(compare_markings(a, b).covered, covers);
    // The order-only function must agree with the full comparison on omega counts too, which the
    // dense check above leaves out.
    EXPECT_EQ(compare_markings(a, b).order, compare_marking_order(a, b));
  }
}

TEST(TimeLimit, ExpiresAtTheLimitInMilliseconds) {
  // Zero and negative limits never expire. With a limit of 1 second, 999 ms is still inside and
  // 1000 ms is not.
  EXPECT_FALSE(time_limit_reached(0, 1'000'000'000));
  EXPECT_FALSE(time_limit_reached(-5, 1'000'000'000));
  EXPECT_FALSE(time_limit_reached(1, 999));
  EXPECT_TRUE(time_limit_reached(1, 1000));
  // The limit in milliseconds does not fit 32 bits and still means those seconds.
  EXPECT_FALSE(time_limit_reached(5'000'000, 4'999'999'999));
  EXPECT_TRUE(time_limit_reached(5'000'000, 5'000'000'000));
  EXPECT_FALSE(time_limit_expired(start_time_limit(0)));
  EXPECT_FALSE(time_limit_expired(start_time_limit(1000)));
  // Setting the start 1000 ms back makes a one-second limit expire without waiting.
  EXPECT_TRUE(time_limit_expired(TimeLimitContext{1, process_cpu_milliseconds() - 1000}));
}

TEST(MarkingArena, KeepsMarkingsInOrderOfAddition) {
  MarkingArena arena;
  const M first{{0, 1}, {3, -1}};
  // An empty marking still takes an index, so later markings keep the number that add() returned.
  const M second{};
  const M third{{2, 5}};
  EXPECT_EQ(arena.add(first), 0u);
  EXPECT_EQ(arena.add(second), 1u);
  EXPECT_EQ(arena.add(third), 2u);
  EXPECT_EQ(arena.size(), 3u);
  EXPECT_EQ(M(arena.get(0).begin(), arena.get(0).end()), first);
  EXPECT_TRUE(arena.get(1).empty());
  EXPECT_EQ(M(arena.get(2).begin(), arena.get(2).end()), third);
  // Clearing starts the numbering again at 0, so indices handed out before it must not be used
  // afterwards.
  arena.clear();
  EXPECT_EQ(arena.size(), 0u);
  EXPECT_EQ(arena.add(third), 0u);
}

}  // namespace
}  // namespace vesk
