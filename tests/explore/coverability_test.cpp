#include <gtest/gtest.h>

#include "explore/coverability/coverability_step.hpp"

using namespace vesk;
using namespace vesk::coverability;

namespace {

constexpr TokenCount w = omega_count;

SparseMarking m(std::initializer_list<MarkingCell> cells) { return SparseMarking(cells); }

// A path of states 0 <- 1 <- 2 ... given by their markings, the last one
// being the state under expansion.
struct Path {
  std::vector<SparseMarking> markings;
  std::optional<uint32_t> last() const { return static_cast<uint32_t>(markings.size() - 1); }
};

struct StepOutcome {
  std::optional<uint32_t> equal_state;
  SparseMarking successor;
  bool bounded;
};

StepOutcome step(const Path& path, const SparseMarking& delta, int32_t threshold, bool with_start = true) {
  CoverabilityCells cells{threshold, true};
  SparseMarking successor, scratch;
  const auto found = step_along_path<uint32_t>(
      delta, path.markings.back(), with_start ? path.last() : std::nullopt, cells,
      [&](uint32_t s) { return SparseMarkingView(path.markings[s]); },
      [](uint32_t s) { return s == 0 ? std::nullopt : std::optional<uint32_t>(s - 1); }, successor, scratch);
  return {found, successor, cells.bounded};
}

}  // namespace

TEST(Coverability, CoverageTest) {
  struct Case {
    SparseMarking a, s;
    Coverage expected;
  };
  const std::vector<Case> cases = {
      {m({}), m({}), Coverage::equal},
      {m({}), m({{0, 1}}), Coverage::strictly_covered},
      {m({{0, 1}}), m({}), Coverage::not_covered},
      {m({{0, 1}, {2, w}}), m({{0, 1}, {2, w}}), Coverage::equal},
      {m({{0, w}}), m({{0, 5}}), Coverage::not_covered},
      {m({{0, 5}}), m({{0, w}}), Coverage::strictly_covered},
      {m({{0, 2}}), m({{0, 3}}), Coverage::strictly_covered},
      {m({{0, 3}, {1, 1}}), m({{0, 4}}), Coverage::not_covered},
      {m({{1, 1}}), m({{0, 1}, {1, 1}}), Coverage::strictly_covered},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(coverage_of(cases[i].a, cases[i].s), cases[i].expected) << "case " << i;
  }
}

TEST(Coverability, OmegaSumAndAcceleration) {
  SparseMarking out;
  add_marking_delta_omega(m({{0, -1}, {1, -3}, {3, 2}}), m({{0, 1}, {1, w}, {2, 4}}), out);
  EXPECT_EQ(out, m({{1, w}, {2, 4}, {3, 2}}));
  add_marking_delta_omega(m({{0, 2}}), m({}), out);
  EXPECT_EQ(out, m({{0, 2}}));

  const SparseMarking a = m({{0, 1}, {1, w}, {3, 2}});
  const SparseMarking s = m({{0, 2}, {1, w}, {2, 1}, {3, 2}, {4, 7}});
  accelerate_marking(a, s, out);
  EXPECT_EQ(out, m({{0, w}, {1, w}, {2, w}, {3, 2}, {4, w}}));
  accelerate_marking_threshold(a, s, 1, out);
  EXPECT_EQ(out, m({{0, w}, {1, w}, {2, 1}, {3, 2}, {4, 7}}));
  accelerate_marking_threshold(m({{0, 2}}), m({{0, 5}}), 3, out);
  EXPECT_EQ(out, m({{0, 5}}));
  accelerate_marking_threshold(m({{0, 3}}), m({{0, 5}}), 3, out);
  EXPECT_EQ(out, m({{0, w}}));
}

TEST(Coverability, StepAlongPath) {
  // An empty effect loops back to the state under expansion.
  auto r = step({{m({{0, 1}})}}, m({}), 0);
  EXPECT_EQ(r.equal_state, 0u);
  EXPECT_TRUE(r.bounded);

  // Strictly covering the state under expansion clears the flag, also when
  // -Cm keeps every count.
  r = step({{m({{0, 1}})}}, m({{1, 1}}), 0);
  EXPECT_EQ(r.successor, m({{0, 1}, {1, w}}));
  EXPECT_FALSE(r.bounded);
  r = step({{m({{0, 1}})}}, m({{1, 1}}), 1);
  EXPECT_EQ(r.successor, m({{0, 1}, {1, 1}}));
  EXPECT_FALSE(r.bounded);

  // Acceleration against the nearer state makes the successor equal to a
  // farther one, which is returned.
  r = step({{m({{0, w}}), m({{0, 1}}), m({{0, 2}}), m({{1, 1}})}}, m({{0, 3}, {1, -1}}), 0);
  EXPECT_EQ(r.equal_state, 0u);
  EXPECT_FALSE(r.bounded);

  // Omega stays omega; a count that reaches 0 leaves the marking.
  r = step({{m({{0, w}, {1, 1}})}}, m({{0, -5}, {1, -1}, {2, 1}}), 0);
  EXPECT_EQ(r.successor, m({{0, w}, {2, 1}}));
  EXPECT_FALSE(r.equal_state.has_value());
  EXPECT_TRUE(r.bounded);

  // Without a start state nothing is compared.
  r = step({{m({{0, 1}})}}, m({}), 0, false);
  EXPECT_FALSE(r.equal_state.has_value());
  EXPECT_EQ(r.successor, m({{0, 1}}));
  EXPECT_TRUE(r.bounded);
}

#include "explore/coverability/coverability_graph.hpp"

namespace {

using vesk::marking::ExplorationNet;
using vesk::marking::PlaceCondition;
using vesk::marking::TransitionTables;

// t0: p0 -> p0 + p1 (p1 grows for ever); t1: p1 -> nothing.
ExplorationNet growing_net() {
  std::vector<TransitionTables> ts(2);
  ts[0].effect = {{1, 1}};
  ts[0].enabling = {PlaceCondition{0, 1, 1, 0, false}};
  ts[1].effect = {{1, -1}};
  ts[1].enabling = {PlaceCondition{1, 1, 1, 0, false}};
  return ExplorationNet(2, {{0, 1}}, ts, {}, {});
}

// t0: p0 -> p1, t1: p1 -> p0.
ExplorationNet cycle_net() {
  std::vector<TransitionTables> ts(2);
  ts[0].effect = {{0, -1}, {1, 1}};
  ts[0].enabling = {PlaceCondition{0, 1, 1, 0, false}};
  ts[1].effect = {{0, 1}, {1, -1}};
  ts[1].enabling = {PlaceCondition{1, 1, 1, 0, false}};
  return ExplorationNet(2, {{0, 1}}, ts, {}, {});
}

struct Built {
  CoverabilityResult result;
  std::vector<SparseMarking> markings;
};

Built build(const ExplorationNet& net, int32_t threshold, int32_t state_limit = 0) {
  vesk::marking::ExplorationSettings settings;
  settings.coverability_mode = true;
  settings.state_limit = state_limit;
  vesk::marking::ExplorationCells cells;
  vesk::marking::MarkingGraph graph(net.place_count(), net.transition_count());
  vesk::marking::MarkingStore store(graph);
  Built b{build_coverability_graph(net, settings, threshold, cells, store), {}};
  for (uint32_t s = 0; s < graph.slot_count(); ++s) b.markings.push_back(graph.marking(s));
  return b;
}

}  // namespace

TEST(CoverabilityGraph, UnboundedPlaceBecomesOmega) {
  Built b = build(growing_net(), 0);
  ASSERT_TRUE(b.result.exploration.outcome.is_completed());
  EXPECT_FALSE(b.result.bounded);
  EXPECT_EQ(b.markings, (std::vector<SparseMarking>{m({{0, 1}}), m({{0, 1}, {1, w}})}));
  // From {p0, p1*w}: t0 loops, t1 keeps omega: both edges back to state 1.
  EXPECT_EQ(b.result.exploration.states, 2);
  EXPECT_EQ(b.result.exploration.transitions, 3);

  // Under -Cm 1 the place left empty by the initial state is not
  // accelerated against it, only against the state holding one token.
  b = build(growing_net(), 1);
  EXPECT_FALSE(b.result.bounded);
  EXPECT_EQ(b.markings, (std::vector<SparseMarking>{m({{0, 1}}), m({{0, 1}, {1, 1}}), m({{0, 1}, {1, w}})}));
}

TEST(CoverabilityGraph, BoundedNetGivesItsMarkingGraph) {
  Built b = build(cycle_net(), 0);
  ASSERT_TRUE(b.result.exploration.outcome.is_completed());
  EXPECT_TRUE(b.result.bounded);
  EXPECT_EQ(b.result.exploration.states, 2);
  EXPECT_EQ(b.result.exploration.transitions, 2);

  b = build(cycle_net(), 0, 1);
  EXPECT_EQ(b.result.exploration.outcome.kind, vesk::OutcomeKind::limit);
  EXPECT_EQ(b.result.exploration.states, 1);
  EXPECT_EQ(b.result.exploration.transitions, 0);
}
