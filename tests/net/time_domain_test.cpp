/*
 * Checks how a firing domain is built from flat arrays and then tightened in place.
 * tabulate_from_int_array fills the lower and upper bounds and a row-major table whose cell (i, j)
 * bounds theta_i - theta_j; scan_transition_bounds then tightens these three against each other.
 * Domains are compared as encoded words, so openness counts as well as value.
 */
#include "net/time_domain.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

constexpr TimeBound closed(std::int32_t v) { return encode_bound(v, false); }
constexpr TimeBound open(std::int32_t v) { return encode_bound(v, true); }

TEST(TabulateFromIntArray, DefaultsComeFromTheBoundsAndCodesOverrideThem) {
  const std::vector<std::int32_t> enabled = {4, 9};
  // For two transitions the array holds two lowers, two uppers, then one bound per code. Code 1 is
  // a row-major cell index, so 7 replaces the default 4 - 2 = 2 in row 0, column 1.
  const std::vector<TimeBound> bounds = {closed(1), closed(2), closed(4), plus_infinity, closed(7)};
  const std::vector<std::int32_t> codes = {1};
  const FiringDomain d = tabulate_from_int_array({enabled, bounds, codes});
  EXPECT_EQ(d.enabled, enabled);
  EXPECT_EQ(d.lower, (std::vector<TimeBound>{closed(1), closed(2)}));
  EXPECT_EQ(d.upper, (std::vector<TimeBound>{closed(4), plus_infinity}));
  EXPECT_EQ(d.table, (std::vector<TimeBound>{closed(0), closed(7), plus_infinity, closed(0)}));
}

TEST(TabulateFromIntArray, OpennessSpreadsAndTheEarlierOfTwoCodesWins) {
  const std::vector<std::int32_t> enabled = {0, 1};
  const std::vector<TimeBound> bounds = {closed(1), open(2), open(4), closed(6), closed(4), closed(3)};
  const std::vector<std::int32_t> codes = {2, 2};
  FiringDomain d;
  // Nine cells against the four this domain needs, so a wrong size would show as well as stale
  // values.
  d.table.assign(9, closed(99));  // a reused buffer is fully rewritten
  tabulate_from_int_array({enabled, bounds, codes}, d);
  // row 0: (0, [4 - ]2 = open 2); row 1: (6 - 1 = 5, overridden by the first code: 4; 0)
  EXPECT_EQ(d.table, (std::vector<TimeBound>{closed(0), open(2), closed(4), closed(0)}));
}

TEST(TabulateFromIntArray, EmptyDomainAndMalformedInput) {
  const FiringDomain d = tabulate_from_int_array({});
  EXPECT_TRUE(d.table.empty());
  EXPECT_TRUE(d.lower.empty());
  EXPECT_TRUE(d.upper.empty());
  FiringDomain same = d;
  scan_transition_bounds(same);
  EXPECT_TRUE(same.table.empty());

  const std::vector<std::int32_t> enabled = {0};
  const std::vector<TimeBound> bounds = {closed(0), closed(1), closed(0)};
  const std::vector<std::int32_t> out_of_table = {1};
  const std::vector<std::int32_t> none;
  // One transition gives a single cell, so 0 is the only valid code. The next call has three
  // bounds but no codes, where only two bounds belong.
  EXPECT_THROW(tabulate_from_int_array({enabled, bounds, out_of_table}), InternalError);
  EXPECT_THROW(tabulate_from_int_array({enabled, bounds, none}), InternalError);
}

FiringDomain domain_of(std::vector<TimeBound> lower, std::vector<TimeBound> upper,
                       std::vector<TimeBound> table) {
  FiringDomain d;
  // Must come before lower is moved from, since its size cannot be relied on afterwards.
  d.enabled.resize(lower.size());
  d.lower = std::move(lower);
  d.upper = std::move(upper);
  d.table = std::move(table);
  return d;
}

TEST(ScanTransitionBounds, TightensThroughTheOtherBounds) {
  FiringDomain d = domain_of({closed(1), closed(2)}, {plus_infinity, closed(6)},
                             {closed(0), closed(1), plus_infinity, closed(0)});
  // upper[0] becomes table(0,1) + upper[1] = 1 + 6 = 7, and table(1,0) becomes upper[1] - lower[0]
  // = 6 - 1 = 5.
  scan_transition_bounds(d);
  EXPECT_EQ(d.upper, (std::vector<TimeBound>{closed(7), closed(6)}));
  EXPECT_EQ(d.lower, (std::vector<TimeBound>{closed(1), closed(2)}));
  EXPECT_EQ(d.table, (std::vector<TimeBound>{closed(0), closed(1), closed(5), closed(0)}));
}

TEST(ScanTransitionBounds, RaisesLowerBoundsAndKeepsOpenness) {
  // theta0 in [3,5], theta0 - theta1 <= ]1: theta1 > 2.
  FiringDomain d = domain_of({closed(3), closed(0)}, {closed(5), plus_infinity},
                             {closed(0), open(1), plus_infinity, closed(0)});
  // lower[1] rises to lower[0] - table(0,1) = 3 - open 1 = open 2. The table keeps open 1, because
  // upper[0] - lower[1] = open 3 is looser.
  scan_transition_bounds(d);
  EXPECT_EQ(d.lower, (std::vector<TimeBound>{closed(3), open(2)}));
  EXPECT_EQ(d.upper, (std::vector<TimeBound>{closed(5), plus_infinity}));
  EXPECT_EQ(d.table[1], open(1));
}

TEST(ScanTransitionBounds, NeverLoosensAndLeavesATightDomainAlone) {
  // Both variables are fixed at 2, so 2 - 2 = 0 and 2 + 0 = 2 merely reproduce the stored bounds.
  FiringDomain d =
      domain_of({closed(2), closed(2)}, {closed(2), closed(2)}, {closed(0), closed(0), closed(0), closed(0)});
  const FiringDomain before = d;
  scan_transition_bounds(d);
  EXPECT_EQ(d.table, before.table);
  EXPECT_EQ(d.lower, before.lower);
  EXPECT_EQ(d.upper, before.upper);
}

}  // namespace
}  // namespace vesk
