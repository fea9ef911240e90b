#include <gtest/gtest.h>

#include <vector>

#include "explore/marking/place_invariant.hpp"

namespace vesk::marking {
namespace {

// A net given by the effects of its transitions alone (the search reads
// nothing else).
ExplorationNet net_of(std::uint32_t places, const std::vector<SparseMarking>& effects) {
  std::vector<TransitionTables> t(effects.size());
  for (std::size_t k = 0; k < effects.size(); ++k) t[k].effect = effects[k];
  return ExplorationNet(places, {}, t, {}, {});
}

TEST(PlaceInvariant, FoundOnlyWhenSomePositiveWeightsMakeEveryTransitionConserve) {
  struct Case {
    const char* name;
    std::uint32_t places;
    std::vector<SparseMarking> effects;
    bool positive;
  };
  const std::vector<Case> cases = {
      {"a cycle of three places", 3, {{{0, -1}, {1, 1}}, {{1, -1}, {2, 1}}, {{0, 1}, {2, -1}}}, true},
      // p0 + 2 p1 is conserved: the weights need not be equal.
      {"two tokens become one", 2, {{{0, -2}, {1, 1}}, {{0, 2}, {1, -1}}}, true},
      {"a transition that only produces", 2, {{{0, -1}, {1, 1}}, {{1, -1}, {0, 1}}, {{1, 1}}}, false},
      // p0 and p1 swap a token; p2 gains and loses one on its own, so no
      // invariant weighs it.
      {"a place outside every invariant",
       3,
       {{{0, -1}, {1, 1}}, {{0, 1}, {1, -1}}, {{2, 1}}, {{2, -1}}},
       false},
      {"no transition changes the marking", 2, {{}, {}}, true},
      // Conserved by the weights 2, 3, 3 and 6 alone (up to a factor): the
      // least weights above 1 are fractions.
      {"weights found through fractions",
       4,
       {{{0, -3}, {1, 2}}, {{1, -2}, {2, 2}}, {{2, -2}, {3, 1}}, {{3, -1}, {0, 3}}},
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_positive_place_invariant(net_of(c.places, c.effects)), c.positive) << c.name;
  }
}

}  // namespace
}  // namespace vesk::marking
