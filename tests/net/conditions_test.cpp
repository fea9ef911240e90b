/*
 * Checks whether conditions on a marking hold, how many enablings it allows at once, and how a
 * chain of conditions splits into sparse pairs.
 */
#include "net/conditions.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

struct DegreeCase {
  std::vector<InputCondition> conditions;
  std::vector<TokenCount> marking;
  std::int32_t degree;
};

TEST(EnablingDegree, CountsSimultaneousEnablings) {
  // The fields are place, tokens taken, need and inhibitor, where inhibitor 0 means none. Seven
  // tokens taken by twos give 7 / 2 = 3; several conditions give the smallest degree, so 4 / 1 and
  // 5 / 2 give 2.
  const DegreeCase cases[] = {
      {{{0, 2, 2, 0}}, {7}, 3},
      {{{0, 2, 2, 0}}, {1}, 0},
      {{{0, 0, 3, 0}}, {5}, -1},  // test arc alone: no limit
      {{{0, 1, 3, 0}}, {5}, 5},   // ordinary 1 and test 3
      {{{0, 0, 0, 2}}, {0}, -1},  // inhibitor alone
      {{{0, 0, 0, 2}}, {1}, -1},
      {{{0, 0, 0, 2}}, {2}, 0},
      {{{0, 2, 2, 9}}, {7}, 3},
      {{{0, 2, 2, 9}}, {9}, 0},
      {{{0, 1, 3, 9}}, {7}, 2},  // the divisor is need with an inhibitor
      {{{0, 1, 3, 0}}, {7}, 7},
      {{}, {}, -1},
      {{{0, 1, 1, 0}, {1, 0, 1, 0}}, {4, 1}, 4},
      {{{0, 1, 1, 0}, {1, 2, 2, 0}}, {4, 5}, 2},
      {{{0, 1, 1, 0}}, {-1}, 0},  // omega satisfies nothing
  };
  for (const DegreeCase& c : cases) {
    EXPECT_EQ(enabling_degree(c.conditions, c.marking), c.degree);
    // Degree -1, no limit, counts as holding; only 0 refuses.
    EXPECT_EQ(conditions_hold(c.conditions, c.marking), c.degree != 0);
  }
}

TEST(ConditionsHold, StopwatchConditionsTestTheirOwnFields) {
  // The 5 in the second field is not tested: two tokens meet the need of 2.
  const std::vector<StopwatchCondition> conditions{{0, 5, 2, 0}, {1, 0, 0, 3}};
  EXPECT_TRUE(conditions_hold(conditions, std::vector<TokenCount>{2, 2}));
  EXPECT_FALSE(conditions_hold(conditions, std::vector<TokenCount>{1, 0}));
  EXPECT_FALSE(conditions_hold(conditions, std::vector<TokenCount>{2, 3}));
  EXPECT_TRUE(conditions_hold(std::vector<StopwatchCondition>{}, std::vector<TokenCount>{}));
}

TEST(PairsFromChain, SplitsByInhibitor) {
  // Place 1 has no inhibitor and goes to the first list; place 2 goes to the second with its
  // inhibitor 3.
  const std::vector<InputCondition> conditions{{1, 2, 2, 0}, {2, 1, 1, 3}};
  EXPECT_EQ(pairs_from_chain(conditions), (SparseMarking{{1, 2}}));
  EXPECT_EQ(pairs_from_chain_2(conditions), (SparseMarking{{2, 3}}));
}

}  // namespace
}  // namespace vesk
