#include <gtest/gtest.h>

#include "explore/coverability_reference.hpp"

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
  std::vector<std::vector<uint32_t>> targets;  // per state, in edge order
};

Built build(const ExplorationNet& net, int32_t threshold, int32_t state_limit = 0) {
  vesk::marking::ExplorationSettings settings;
  settings.coverability_mode = true;
  settings.state_limit = state_limit;
  vesk::marking::ExplorationCells cells;
  vesk::marking::MarkingGraph graph(net.place_count(), net.transition_count());
  vesk::marking::MarkingStore store(graph);
  Built b{build_coverability_graph(net, settings, threshold, cells, store), {}, {}};
  for (uint32_t s = 0; s < graph.slot_count(); ++s) {
    b.markings.push_back(graph.marking(s));
    b.targets.emplace_back();
    for (size_t i = 0; i < graph.edge_count(s); ++i) b.targets.back().push_back(graph.edge_target(s, i));
  }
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

#include <map>
#include <random>

#include "explore/marking/expansion.hpp"

namespace {

// The coverability graph built as plainly as the step reads: breadth-first,
// each successor walked over the whole path with the sparse step, then
// looked up in a map. Markings by state number, and each state's targets in
// edge order; none when it grows past `limit` states.
struct ReferenceGraph {
  std::vector<SparseMarking> markings;
  std::vector<std::vector<uint32_t>> targets;
  bool bounded = true;
  size_t walks_accelerated_twice = 0;
  size_t equal_after_covering = 0;
};

std::vector<int64_t> key_of(const SparseMarking& m) {
  std::vector<int64_t> k;
  for (const MarkingCell& c : m) k.push_back(int64_t{c.place} << 32 | uint32_t(c.count));
  return k;
}

std::optional<ReferenceGraph> reference_graph(const ExplorationNet& net, int32_t threshold, size_t limit) {
  ReferenceGraph r;
  std::vector<std::optional<uint32_t>> parents{std::nullopt};
  std::map<std::vector<int64_t>, uint32_t> stored{{key_of(net.initial_marking()), 0}};
  r.markings.push_back(net.initial_marking());
  vesk::marking::ExpansionRule rule;
  rule.form = vesk::marking::ExpansionForm::coverability;
  std::vector<int32_t> dense, fired, scratch;
  for (uint32_t s = 0; s < r.markings.size(); ++s) {
    if (r.markings.size() > limit) return std::nullopt;
    dense.assign(net.place_count(), 0);
    for (const MarkingCell& c : r.markings[s]) dense[static_cast<size_t>(c.place)] = c.count;
    vesk::marking::expand_marking(net, rule, dense, fired, scratch);
    r.targets.emplace_back();
    for (const int32_t t : fired) {
      CoverabilityCells cells{threshold, true};
      SparseMarking successor, work;
      WalkCounts met;
      const std::optional<uint32_t> on_path = step_along_path<uint32_t>(
          net.effect(static_cast<uint32_t>(t)), r.markings[s], std::optional<uint32_t>(s), cells,
          [&](uint32_t a) { return SparseMarkingView(r.markings[a]); }, [&](uint32_t a) { return parents[a]; },
          successor, work, &met);
      r.bounded = r.bounded && cells.bounded;
      r.walks_accelerated_twice += met.accelerated >= 2;
      r.equal_after_covering += met.equal_after_covering;
      uint32_t target = 0;
      if (on_path) {
        target = *on_path;
      } else {
        const auto [at, added] = stored.emplace(key_of(successor), static_cast<uint32_t>(r.markings.size()));
        if (added) {
          r.markings.push_back(successor);
          parents.push_back(s);
        }
        target = at->second;
      }
      r.targets[s].push_back(target);
    }
  }
  return r;
}

// Random nets of weighted arcs, test and inhibitor arcs, places that only
// gain or only lose: bounded ones, ones that grow (accelerated over and
// over along one path, equal states farther up than covered ones), and
// wide counts.
ExplorationNet random_coverability_net(std::mt19937& rng) {
  const uint32_t places = 2 + rng() % 7;
  const uint32_t transitions = 2 + rng() % 7;
  // Counts above 65535 need 32-bit lanes, as omega does: some nets move
  // them in thousands.
  const int32_t unit = rng() % 5 == 0 ? 20000 : 1;
  SparseMarking initial;
  for (uint32_t p = 0; p < places; ++p) {
    if (rng() % 2 == 0) initial.push_back({static_cast<PlaceIndex>(p), unit * (1 + int32_t(rng() % 4))});
  }
  std::vector<TransitionTables> tables(transitions);
  for (TransitionTables& tt : tables) {
    std::vector<int32_t> change(places, 0);
    for (uint32_t p = 0; p < places; ++p) {
      const uint32_t kind = rng() % 9;
      const int32_t w = unit * (1 + int32_t(rng() % 3));
      if (kind == 0) {  // input
        tt.enabling.push_back(PlaceCondition{p, w, w, 0, false});
        change[p] -= w;
      } else if (kind == 1) {  // test
        tt.enabling.push_back(PlaceCondition{p, 0, w, 0, false});
      } else if (kind == 2 && rng() % 2 == 0) {  // inhibitor: fewer than w + 1
        tt.enabling.push_back(PlaceCondition{p, 0, 1, w + 1, true});
      } else if (kind == 3) {  // output
        change[p] += w;
      }
    }
    for (uint32_t p = 0; p < places; ++p) {
      if (change[p] != 0) tt.effect.push_back({static_cast<PlaceIndex>(p), change[p]});
    }
  }
  return ExplorationNet(places, initial, tables, {}, {});
}

}  // namespace

// The walk over the chain, with its filters, against the plain walk of
// every state on the path: the same states in the same order, with the same
// markings, the same targets edge by edge, and the same boundedness, under
// -C and -Cm 1 to 3.
TEST(CoverabilityGraph, FilteredWalkGivesThePlainWalksGraph) {
  std::mt19937 rng(31);
  int compared = 0, unbounded = 0, large = 0;
  size_t accelerated_twice = 0, equal_after_covering = 0;
  for (int round = 0; round < 3000; ++round) {
    const ExplorationNet net = random_coverability_net(rng);
    const int32_t threshold = round % 4;
    const std::optional<ReferenceGraph> expected = reference_graph(net, threshold, 3000);
    if (!expected) continue;
    // A graph that goes wrong may not end: it is held to a few states more.
    const Built b = build(net, threshold, static_cast<int32_t>(expected->markings.size()) + 10);
    ASSERT_TRUE(b.result.exploration.outcome.is_completed()) << "round " << round;
    ASSERT_EQ(b.markings, expected->markings) << "round " << round;
    EXPECT_EQ(b.result.bounded, expected->bounded) << "round " << round;
    ++compared;
    unbounded += !expected->bounded;
    accelerated_twice += expected->walks_accelerated_twice;
    equal_after_covering += expected->equal_after_covering;
    for (const SparseMarking& m : expected->markings) {
      if (std::any_of(m.begin(), m.end(), [](const MarkingCell& c) { return c.count > 65535; })) {
        ++large;
        break;
      }
    }
    for (uint32_t s = 0; s < expected->targets.size(); ++s) {
      ASSERT_EQ(b.targets[s], expected->targets[s]) << "round " << round << ", state " << s;
    }
  }
  EXPECT_GT(compared, 2500);
  EXPECT_GT(unbounded, 1000);
  EXPECT_GT(large, 150);
  // Walks that accelerate more than once, and that end at an equal state
  // beyond a covered one.
  EXPECT_GT(accelerated_twice, 10000u);
  EXPECT_GT(equal_after_covering, 300u);
}
