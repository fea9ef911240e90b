/*
 * Pins down the 32-bit word that encodes an interval endpoint and the operations on it: decoding,
 * conversion from the reader's integer pairs, ordering, intersection and checked arithmetic. Two
 * helpers build closed and open words, and expected bounds are compared as whole words, so a lost
 * openness or sign bit fails a test even when the value is right. Intervals use nullopt for a
 * missing upper end, while bare bounds use plus_infinity.
 */
#include "net/time_bound.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <sstream>
#include <vector>

namespace vesk {
namespace {

constexpr TimeBound closed(std::int32_t v) { return encode_bound(v, false); }
constexpr TimeBound open(std::int32_t v) { return encode_bound(v, true); }
// One below 1073741823, the all-ones 30-bit magnitude the infinities use, so this is the largest
// finite value.
constexpr std::int32_t largest = 1073741822;

TEST(TimeBoundEncoding, WordsCarryValueSignAndOpenness) {
  EXPECT_EQ(closed(0), 0u);
  // Bit 31 marks openness, bit 30 the sign, and the low 30 bits hold a magnitude, not a two's
  // complement value: -3 is 0x40000000 | 3.
  EXPECT_EQ(open(3), 0x80000003u);
  EXPECT_EQ(closed(-3), 0x40000003u);
  EXPECT_EQ(bound_value(closed(-3)), -3);
  EXPECT_EQ(bound_value(plus_infinity), 1073741823);
  EXPECT_EQ(bound_value(minus_infinity), -1073741823);
  // An open infinity is a different word but still infinite, so plain equality with plus_infinity
  // is not enough to recognise one.
  EXPECT_TRUE(is_plus_infinity(plus_infinity | open_bit));
  EXPECT_TRUE(is_minus_infinity(minus_infinity | open_bit));
  EXPECT_FALSE(is_finite_bound(plus_infinity | open_bit));
  EXPECT_TRUE(is_finite_bound(closed(largest)));
}

TEST(TimeBoundEncoding, MakeBoundRefusesMagnitudesPastTheThirtyBits) {
  EXPECT_EQ(make_bound(1073741822, true), open(1073741822));
  EXPECT_EQ(make_bound(-1073741822, false), closed(-1073741822));
  EXPECT_THROW(make_bound(1073741823, false), BoundOverflow);
  EXPECT_THROW(make_bound(-1073741823, false), BoundOverflow);
  // The low 30 bits of 1 << 40 are zero, so narrowing before the range check would turn it into a
  // valid 0.
  EXPECT_THROW(make_bound(std::int64_t{1} << 40, false), BoundOverflow);
}

TEST(TimeBoundEncoding, NegationKeepsOpennessAndNeverMakesNegativeZero) {
  EXPECT_EQ(negate_bound(open(4)), open(-4));
  EXPECT_EQ(negate_bound(closed(-4)), closed(4));
  EXPECT_EQ(negate_bound(plus_infinity), minus_infinity);
  // Flipping the sign bit of zero would give 0x40000000, a second word for the same value that
  // would not compare equal to closed(0).
  EXPECT_EQ(negate_bound(closed(0)), closed(0));
  EXPECT_EQ(negate_bound(open(0)), open(0));
}

struct IntervalCase {
  std::int32_t upper;
  std::int32_t lower;
  TimeBound want_lower;
  std::optional<TimeBound> want_upper;
};

// A non-negative code is a closed endpoint; a negative code c is open at -c - 1, so -4 gives 3 and
// -8 gives 7. For an upper end, -1 is reserved for no limit.
TEST(MakeTimeInterval, DecodesTheReaderEncoding) {
  const std::vector<IntervalCase> cases = {
      {-1, 0, closed(0), std::nullopt},  // [0,w[
      {-1, -4, open(3), std::nullopt},   // ]3,w[: upper -1 is never "open at 0"
      {5, 5, closed(5), closed(5)},      // [5,5]
      {-8, 2, closed(2), open(7)},       // [2,7[
      {0, 0, closed(0), closed(0)},
      {1073741822, -1073741822, open(1073741821), closed(1073741822)},
      {-1, 1073741822, closed(1073741822), std::nullopt},
  };
  for (const auto& c : cases) {
    const TimeInterval got = make_time_interval(c.upper, c.lower);
    EXPECT_EQ(got.lower, c.want_lower) << c.upper << "," << c.lower;
    EXPECT_EQ(got.upper, c.want_upper) << c.upper << "," << c.lower;
  }
}

TEST(MakeTimeInterval, RefusesOutOfRangeEndpointsBeforeEmptiness) {
  EXPECT_THROW(make_time_interval(-1, 1073741823), BoundOverflow);
  EXPECT_THROW(make_time_interval(1073741823, 0), BoundOverflow);
  EXPECT_THROW(make_time_interval(5, -1073741824), BoundOverflow);  // open at 1073741823
  EXPECT_THROW(make_time_interval(-1, INT_MIN), BoundOverflow);
  EXPECT_THROW(make_time_interval(INT_MIN, 3), BoundOverflow);
  // Both out of range with upper below lower: the range check wins.
  EXPECT_THROW(make_time_interval(1073741823, 2000000000), BoundOverflow);
}

TEST(MakeTimeInterval, RefusesEmptyIntervals) {
  EXPECT_THROW(make_time_interval(-6, 5), EmptyInterval);  // [5,5[
  EXPECT_THROW(make_time_interval(5, -6), EmptyInterval);  // ]5,5]
  EXPECT_THROW(make_time_interval(4, 5), EmptyInterval);
}

// Both predicates are true when the second argument is strictly tighter than the first: a smaller
// upper or a larger lower. At equal values the open bound is the tighter one, so closed(5) comes
// before open(5) on both sides.
TEST(EndpointOrder, TighterBoundsAndArgumentOrder) {
  EXPECT_TRUE(upper_bound_below(closed(5), open(5)));
  EXPECT_FALSE(upper_bound_below(open(5), closed(5)));
  EXPECT_TRUE(upper_bound_below(closed(5), closed(4)));
  EXPECT_FALSE(upper_bound_below(closed(4), closed(5)));
  EXPECT_TRUE(lower_bound_below(closed(5), open(5)));
  EXPECT_FALSE(lower_bound_below(open(5), closed(5)));
  EXPECT_TRUE(lower_bound_below(closed(-3), closed(2)));
  EXPECT_TRUE(upper_bound_below(plus_infinity, closed(largest)));
  EXPECT_TRUE(lower_bound_below(minus_infinity, closed(-5)));
  for (const TimeBound b : {closed(0), open(5), closed(-2), plus_infinity, minus_infinity}) {
    EXPECT_FALSE(upper_bound_below(b, b));
    EXPECT_FALSE(lower_bound_below(b, b));
  }
}

TEST(ClosedBoundValue, IgnoresOpennessAndRefusesInfinity) {
  EXPECT_EQ(closed_bound_value(open(5)), 5);
  EXPECT_EQ(closed_bound_value(closed(-3)), -3);
  EXPECT_THROW(closed_bound_value(plus_infinity), Undef);
  EXPECT_THROW(closed_bound_value(plus_infinity | open_bit), Undef);
  EXPECT_THROW(closed_bound_value(minus_infinity), Undef);
}

struct Interval {
  TimeBound lower;
  std::optional<TimeBound> upper;
};

TEST(IntersectTimeIntervals, KeepsTheTighterEndOfEachSide) {
  struct Case {
    Interval current, added, want;
  };
  const std::vector<Case> cases = {
      {{closed(2), closed(5)}, {closed(5), closed(9)}, {closed(5), closed(5)}},
      {{closed(2), std::nullopt}, {closed(0), open(4)}, {closed(2), open(4)}},
      {{closed(3), std::nullopt}, {open(3), std::nullopt}, {open(3), std::nullopt}},
      {{closed(1), closed(7)}, {closed(1), open(7)}, {closed(1), open(7)}},
      {{open(1), closed(7)}, {closed(1), closed(7)}, {open(1), closed(7)}},
      {{closed(0), open(4)}, {closed(0), std::nullopt}, {closed(0), open(4)}},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    const TimeInterval got = intersect_time_intervals({c.current.lower, c.current.upper},
                                                      {c.added.lower, c.added.upper}, "t", err);
    EXPECT_EQ(got, (TimeInterval{c.want.lower, c.want.upper}));
    EXPECT_EQ(err.str(), "");
  }
}

// Equal endpoints are empty as soon as either is open: [2,5] with ]5,9] leaves ]5,5]. The message
// is already in the stream when Bye is caught, with the name copied verbatim, braces and space
// included.
TEST(IntersectTimeIntervals, EmptyResultIsReportedWithTheTransitionName) {
  const std::vector<std::pair<Interval, Interval>> cases = {
      {{closed(2), closed(5)}, {open(5), closed(9)}},
      {{closed(3), closed(5)}, {open(5), closed(7)}},
      {{closed(3), open(5)}, {closed(5), closed(7)}},
      {{closed(6), std::nullopt}, {closed(0), closed(4)}},
  };
  for (const auto& [current, added] : cases) {
    std::ostringstream err;
    EXPECT_THROW(
        intersect_time_intervals({current.lower, current.upper}, {added.lower, added.upper}, "{a b}", err),
        Bye);
    EXPECT_EQ(err.str(), "empty time interval for transition {a b}\n");
  }
}

TEST(TimeBoundArithmetic, SumsAndDifferences) {
  struct Case {
    TimeBound x, y, sum, difference;  // difference is y - x
  };
  // A result is open if either operand is: closed 3 plus open 4 is open 7. The sum of 2 and -2
  // must be the zero word without a sign bit.
  const std::vector<Case> cases = {
      {closed(3), open(4), open(7), open(1)},         {closed(3), closed(-5), closed(-2), closed(-8)},
      {closed(2), closed(-2), closed(0), closed(-4)}, {closed(5), closed(3), closed(8), closed(-2)},
      {closed(3), open(5), open(8), open(2)},         {closed(4), closed(4), closed(8), closed(0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_time_bounds(c.x, c.y), c.sum) << std::hex << c.x << " " << c.y;
    EXPECT_EQ(sub_time_bounds(c.x, c.y), c.difference) << std::hex << c.x << " " << c.y;
  }
  EXPECT_EQ(subtract_time_bounds(closed(5), closed(3)), closed(-2));
}

TEST(TimeBoundArithmetic, ResultsThatWouldReachInfinityRaise) {
  const TimeBound big = closed(largest);
  EXPECT_EQ(add_time_bounds(big, closed(0)), big);
  EXPECT_THROW(add_time_bounds(big, closed(1)), BoundOverflow);
  EXPECT_THROW(add_time_bounds(closed(-largest), open(-1)), BoundOverflow);
  EXPECT_THROW(sub_time_bounds(closed(-1), big), BoundOverflow);
  // The second operand minus the first is -1 - 1073741822 = -1073741823, minus infinity's value,
  // so it raises; 0 - 1073741822 on the next line is still finite.
  EXPECT_THROW(sub_time_bounds(big, closed(-1)), BoundOverflow);
  EXPECT_EQ(sub_time_bounds(big, closed(0)), closed(-largest));
}

}  // namespace
}  // namespace vesk
