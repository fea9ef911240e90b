/*
 * Checks the interval in which a transition can fire first from a packed domain, and the text
 * printed for domains and their variables. Domains come from Is_W on a small net, from random
 * closed matrices, or from hand-written words in the integer or the time-bound form. The
 * hand-written ones hold the lower bounds, then the upper bounds, then one word for each listed
 * difference, whose key gives the pair of variables. A naive closure serves as the independent
 * reference for the intervals.
 */
#include "report/class_domain_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "explore/classes/initial_domain.hpp"
#include "explore/classes/naive_domain.hpp"
#include "net/net.hpp"

namespace vesk::report {
namespace {

using classes::BoundForm;
using classes::BoundWord;
using classes::FiringDomain;
using classes::FiringInterval;
using classes::IntegerBounds;
using classes::PackedDomain;
using classes::TimeBounds;
using List = std::vector<TransitionIndex>;

constexpr BoundWord inf = classes::integer_infinity;
// In the time-bound form strictness is part of the word: open(1) is a bound that excludes 1,
// closed(1) one that includes it. The integer form uses plain numbers instead.
constexpr BoundWord closed(std::int32_t v) { return static_cast<BoundWord>(encode_bound(v, false)); }
constexpr BoundWord open(std::int32_t v) { return static_cast<BoundWord>(encode_bound(v, true)); }

// Names follow the position in the list, so transition 2 prints as t2 in the expected texts.
Net named_net(std::vector<TimeInterval> intervals) {
  Net net;
  net.intervals = std::move(intervals);
  for (std::size_t t = 0; t < net.intervals.size(); ++t)
    net.transition_names.push_back("t" + std::to_string(t));
  return net;
}

// A negative hi stands for no upper bound; finite ends are closed.
TimeInterval interval(std::int32_t lo, std::int32_t hi) {
  return hi < 0 ? TimeInterval{encode_bound(lo, false), std::nullopt}
                : TimeInterval{encode_bound(lo, false), encode_bound(hi, false)};
}

// The domain covers transitions, and t is the member that fires. The expected bounds are plain
// integer words, with inf for no upper bound.
struct IntervalCase {
  const char* name;
  List transitions;
  TransitionIndex t;
  std::int32_t lower, upper;
};

// The firing transition can't pass the earliest deadline in the domain. With [0,2] and [1,3],
// transition 2 stops at min(3, 2) = 2; with [1,w[ and [2,3], transition 3 gets the upper bound 3
// from its neighbour.
TEST(EdgeFiringInterval, IntegerForm) {
  const Net net =
      named_net({interval(2, 5), interval(0, 2), interval(1, 3), interval(1, -1), interval(2, 3)});
  const std::vector<IntervalCase> cases = {
      {"lone transition", {0}, 0, 2, 5},
      {"earliest of two", {1, 2}, 1, 0, 2},
      {"bounded by the other's deadline", {1, 2}, 2, 1, 2},
      {"unbounded, held by a deadline", {3, 4}, 3, 1, 3},
      {"deadline under an unbounded one", {3, 4}, 4, 2, 3},
      {"lone unbounded", {3}, 3, 1, inf},
  };
  // These work areas are reused from case to case. The last case has one transition and follows
  // domains with two, so values left over from those would show.
  FiringDomain scratch, work;
  classes::PackedBuffer buffer;
  for (const IntervalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PackedDomain d = classes::Is_W(c.transitions, 0, net, {}, scratch, buffer);
    const FiringInterval i = edge_firing_interval<IntegerBounds>(d, c.t, work);
    EXPECT_EQ(i.lower, c.lower);
    EXPECT_EQ(i.upper, c.upper);
  }
  const List lone = {0};
  const PackedDomain d = classes::Is_W(lone, 0, net, {}, scratch, buffer);
  // Transition 1 isn't in the domain, which is an error rather than an empty interval.
  EXPECT_THROW(edge_firing_interval<IntegerBounds>(d, 1, work), InternalError);
}

TEST(EdgeFiringInterval, TimeBoundFormAndRepeatedTransitions) {
  FiringDomain work;
  // ]1,2] alone.
  const std::vector<BoundWord> lone = {open(1), closed(2)};
  const List one = {0};
  FiringInterval i = edge_firing_interval<TimeBounds>(PackedDomain{0, lone, {}, one}, 0, work);
  EXPECT_EQ(i.lower, open(1));
  EXPECT_EQ(i.upper, closed(2));

  // x0 in [0,3], x1 in [0,3] with x0 - x1 < 0 listed: the entry strictly
  // below the closed zero is kept, so x0 fires in [0,3[.
  const std::vector<BoundWord> strict = {closed(0), closed(0), closed(3), closed(3), open(0)};
  // With two variables, key 1 is 0 * 2 + 1, so the last word bounds x0 - x1. As x1 is at most 3
  // and x0 is strictly less, x0 stays below 3.
  const std::vector<std::int32_t> key = {1};
  const List two = {0, 1};
  i = edge_firing_interval<TimeBounds>(PackedDomain{0, strict, key, two}, 0, work);
  EXPECT_EQ(i.lower, closed(0));
  EXPECT_EQ(i.upper, open(3));

  // A transition at positions 0 and 2 is taken at position 0.
  const std::vector<BoundWord> multi = {0, 1, 3, 2, 4, 6};
  const List repeated = {5, 6, 5};
  i = edge_firing_interval<IntegerBounds>(PackedDomain{0, multi, {}, repeated}, 5, work);
  EXPECT_EQ(i.lower, 0);
  EXPECT_EQ(i.upper, 2);
}

// On a closed domain, the one tightening pass gives the exact bounds of t
// once it must fire first: those of the naive closure of the intersection.
TEST(EdgeFiringInterval, AgreesWithTheNaiveClosure) {
  // The fixed seed makes a failing round come back on the next run with the same standard library.
  std::mt19937 rng(9);
  FiringDomain d, work;
  classes::PackedBuffer buffer;
  const List names = {0, 1, 2, 3, 4, 5};
  int firable = 0;
  for (int round = 0; round < 3000; ++round) {
    // Sizes run from 1 to 6 in turn and must not exceed the length of names, from which the first
    // n are taken.
    const std::size_t n = 1 + static_cast<std::size_t>(round % 6);
    classes::naive::Dbm m = classes::naive::random_closed(rng, n);
    // The domain is taken from m before the constraints below are added, so edge_firing_interval
    // has to apply the firing-first condition itself.
    classes::naive::to_domain(m, std::span(names).first(n), d);
    const PackedDomain packed = classes::list_tight_domain_entries(d, buffer);
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    // Index 0 of the matrix is the zero reference, and variable k sits at k + 1. Each step adds
    // x_i - x_b <= 0, so i comes no later than b; for b equal to i this is harmless.
    for (std::size_t b = 0; b < n; ++b) m.constrain(i + 1, b + 1, 0);
    if (!m.close()) continue;  // not firable: no edge is written
    ++firable;
    const FiringInterval interval = edge_firing_interval<IntegerBounds>(packed, names[i], work);
    // Row 0 bounds 0 - x_i from above, which is the lower bound of x_i with its sign turned.
    ASSERT_EQ(interval.lower, classes::naive::word_of(-m.at(0, i + 1))) << "round " << round;
    ASSERT_EQ(interval.upper, classes::naive::word_of(m.at(i + 1, 0))) << "round " << round;
  }
  // Rounds that can't fire are skipped, so this makes sure that enough rounds were really
  // compared.
  EXPECT_GT(firable, 1000);
}

std::string domain_text(const PackedDomain& d, BoundForm form, const Net& net) {
  std::ostringstream s;
  {
    // The inner scope ends the buffer's life before s is read, so no text is still waiting in it.
    TextBuffer out(s);
    print_class_domain(d, form, "\t", out, net);
  }
  return s.str();
}

// An infinite side is left out of the line, and a variable with neither side still prints its
// name. The same goes for differences: the infinite word for t1 - t2 gives a line without a bound.
TEST(PrintClassDomain, IntegerForm) {
  const Net net = named_net({interval(0, 1), interval(0, 1), interval(0, 1)});
  const List ts = {0, 1, 2};
  // Variables: [2,5], [2,w[, ]-w,5], and both infinite; differences t1 - t2
  // unbounded and t2 - t1 <= -3 (code 5 with n = 3 is variable 1 minus 2).
  const std::vector<BoundWord> bounds = {2, 2, -inf, 5, inf, 5, inf, -3};
  // Key 7 is 2 * 3 + 1, variable 2 minus variable 1.
  const std::vector<std::int32_t> keys = {5, 7};
  EXPECT_EQ(domain_text(PackedDomain{0, bounds, keys, ts}, BoundForm::integer, net),
            "\t2 <= t0 <= 5\n\t2 <= t1\n\tt2 <= 5\n\tt1 - t2\n\tt2 - t1 <= -3\n");
  const std::vector<BoundWord> none = {-inf, inf};
  const List one = {1};
  EXPECT_EQ(domain_text(PackedDomain{0, none, {}, one}, BoundForm::integer, net), "\tt1\n");
  EXPECT_EQ(domain_text(PackedDomain{}, BoundForm::integer, net), "");
}

// Strict words print < and the others <=. Infinity is left out with or without its open bit, as
// the two domains here show.
TEST(PrintClassDomain, TimeBoundForm) {
  const Net net = named_net({interval(0, 1), interval(0, 1)});
  const List ts = {0, 1};
  const BoundWord open_infinity = static_cast<BoundWord>(plus_infinity | open_bit);
  const BoundWord minus = static_cast<BoundWord>(minus_infinity | open_bit);
  const std::vector<BoundWord> bounds = {open(2), closed(-3), open(4), open_infinity, open(1)};
  const std::vector<std::int32_t> keys = {1};
  EXPECT_EQ(domain_text(PackedDomain{0, bounds, keys, ts}, BoundForm::time_bound, net),
            "\t2 < t0 < 4\n\t-3 <= t1\n\tt0 - t1 < 1\n");
  const std::vector<BoundWord> unbounded = {minus, static_cast<BoundWord>(plus_infinity)};
  const List one = {0};
  EXPECT_EQ(domain_text(PackedDomain{0, unbounded, {}, one}, BoundForm::time_bound, net), "\tt0\n");
}

// The suffix comes from positions, not from the number of copies: in {0, 1, 0} the second t0 is
// two places after the first and prints as t0#2. A negative entry names no transition and prints
// as x with its magnitude.
TEST(PrintDomainVariable, RepeatedAndNumberedVariables) {
  const Net net = named_net({interval(0, 1), interval(0, 1)});
  auto names = [&](const List& ts) {
    std::ostringstream s;
    {
      TextBuffer out(s);
      for (std::size_t i = 0; i < ts.size(); ++i) {
        print_domain_variable(i, ts, out, net);
        out.put(' ');
      }
    }
    return s.str();
  };
  EXPECT_EQ(names({0, 0, 1}), "t0 t0#1 t1 ");
  EXPECT_EQ(names({0, 1, 0}), "t0 t1 t0#2 ");
  EXPECT_EQ(names({-3, 1}), "x3 t1 ");
}

}  // namespace
}  // namespace vesk::report
