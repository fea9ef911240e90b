/*
 * Checks which transitions the expansion of one marking lists, and in what order, under
 * priorities, disabling links, limits and the coverability and persistent-set forms. The helpers
 * build nets whose transitions have enabling conditions but no effects, so nothing fires. A rule
 * chooses the filters, expand applies it to a marking given as one count per place, and the tests
 * read the returned list or the outcome's status.
 */
#include <gtest/gtest.h>

#include <vector>

#include "explore/marking/expansion.hpp"

namespace vesk::marking {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// Transitions that each need one token on their own place (a transition
// numbered beyond the places needs nothing).
ExplorationNet net_of(std::uint32_t transitions, std::uint32_t places, const Rows& priority = {},
                      const Rows& disabling = {}) {
  std::vector<TransitionTables> t(transitions);
  for (std::uint32_t k = 0; k < transitions && k < places; ++k) {
    t[k].enabling.push_back(PlaceCondition{k, 1, 1, 0, false});
  }
  return ExplorationNet(places, {}, t, priority, disabling);
}

Rows relation(std::uint32_t n, std::initializer_list<std::pair<int, int>> entries) {
  Rows r(n, std::vector<std::uint8_t>(n, 0));
  // Entry [t][u] makes an enabled u withhold t, so swapping the pair reverses the relation.
  for (const auto& [t, u] : entries) r[t][u] = 1;
  return r;
}

std::vector<std::int32_t> expand(const ExplorationNet& net, const ExpansionRule& rule,
                                 std::vector<std::int32_t> dense, ExpansionOutcome* outcome = nullptr) {
  std::vector<std::int32_t> out, scratch;
  const ExpansionOutcome o = expand_marking(net, rule, dense, out, scratch);
  if (outcome != nullptr) *outcome = o;
  return out;
}

TEST(Expansion, PrioritiesWithholdThroughEveryEnabledTransition) {
  // a (0) over b (1) over c (2): "> " entries [b][a] and [c][b].
  const auto net = net_of(3, 3, relation(3, {{1, 0}, {2, 1}}));
  ExpansionRule rule;
  rule.priorities = true;
  EXPECT_EQ(expand(net, rule, {1, 1, 1}), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(expand(net, rule, {0, 1, 1}), (std::vector<std::int32_t>{1}));
  // With b disabled c returns, because the relation is used as given: there is no entry [c][a],
  // and none is derived through b.
  EXPECT_EQ(expand(net, rule, {1, 0, 1}), (std::vector<std::int32_t>{0, 2}));
  rule.priorities = false;
  EXPECT_EQ(expand(net, rule, {1, 1, 1}), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(Expansion, DisablingLinksWithholdOnlyWhenAskedFor) {
  const auto net = net_of(2, 2, relation(2, {}), relation(2, {{0, 1}}));
  ExpansionRule rule;
  rule.priorities = true;
  EXPECT_EQ(expand(net, rule, {1, 1}), (std::vector<std::int32_t>{0, 1}));
  rule.disabling_blocks = true;
  EXPECT_EQ(expand(net, rule, {1, 1}), (std::vector<std::int32_t>{1}));
}

TEST(Expansion, LimitsOnEnablingDegreeAndCount) {
  // t0 needs one token of p0, t1 nothing at all.
  const auto net = net_of(2, 1);
  ExpansionRule rule;
  rule.multienabledness_limit = 2;
  ExpansionOutcome o;
  // Two tokens give t0 a degree of 2, which meets the limit without passing it; 3 passes it. t1,
  // which needs no tokens, does not trip the limit.
  EXPECT_EQ(expand(net, rule, {2}, &o), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(o.status, ExpansionStatus::ok);
  expand(net, rule, {3}, &o);
  EXPECT_EQ(o.status, ExpansionStatus::multienabledness_overflow);
  EXPECT_EQ(o.transition, 0u);
  // A fresh rule drops the limit of 2, so the next status depends on the lower bound alone: with
  // p0 empty only t1 is enabled, 1 against 2.
  rule = ExpansionRule{};
  rule.enabled_lower_bound = 2;
  expand(net, rule, {0}, &o);
  EXPECT_EQ(o.status, ExpansionStatus::too_few_enabled);
  // -en counts before the priority filter.
  const auto prio = net_of(2, 2, relation(2, {{1, 0}}));
  rule.priorities = true;
  EXPECT_EQ(expand(prio, rule, {1, 1}, &o), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(o.status, ExpansionStatus::ok);
}

TEST(Expansion, CoverabilityTreatsOmegaAsEnoughAndIgnoresUpperBounds) {
  std::vector<TransitionTables> t(3);
  t[0].enabling.push_back(PlaceCondition{0, 2, 2, 0, false});
  t[1].enabling.push_back(PlaceCondition{1, 0, 0, 1, true});  // inhibitor only
  ExplorationNet net(2, {}, t, {}, {});
  ExpansionRule rule;
  rule.form = ExpansionForm::coverability;
  // t2 has no condition and appears each time. t1 asks for 0 tokens on p1, yet is expected only
  // where p1 is marked; omega there, above its upper bound of 1, does not stop it.
  EXPECT_EQ(expand(net, rule, {omega_count, 0}), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(expand(net, rule, {1, omega_count}), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(expand(net, rule, {0, 0}), (std::vector<std::int32_t>{2}));
}

TEST(Expansion, PersistentSetsPickTheSmallestCompleteCluster) {
  const auto net = net_of(4, 4);
  ExpansionRule rule;
  rule.form = ExpansionForm::persistent_set;
  // clusters[t] is the cluster of transition t. In the third case {0, 1} and {2} each have one
  // enabled member and {2} is expected, so the enabled count alone does not decide. The fourth has
  // two fully enabled clusters of equal size: the first wins and keeps its own order, 1 before 0.
  const struct {
    std::vector<std::vector<std::uint32_t>> clusters;
    std::vector<std::int32_t> dense;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {{{0, 1}, {0, 1}, {2}, {3}}, {1, 1, 1, 0}, {2}},
      {{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {3}}, {1, 1, 0, 0}, {0, 1}},
      {{{0, 1}, {0, 1}, {2}, {3}}, {1, 0, 1, 0}, {2}},
      {{{1, 0}, {1, 0}, {2, 3}, {2, 3}}, {1, 1, 1, 1}, {1, 0}},
      {{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}, {1, 1, 1, 1}, {0, 1, 2, 3}},
      {{{0, 1}, {0, 1}, {2}, {3}}, {0, 1, 0, 0}, {1}},
  };
  for (const auto& c : cases) {
    rule.clusters = c.clusters;
    EXPECT_EQ(expand(net, rule, c.dense), c.expected);
  }
}

}  // namespace
}  // namespace vesk::marking
