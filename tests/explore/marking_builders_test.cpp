#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "explore/marking/builders.hpp"
#include "explore/marking/graph_passes.hpp"
#include "graph/components.hpp"

namespace vesk::marking {
namespace {

struct Arc {
  std::uint32_t place;
  std::int32_t weight;
};
struct Tr {
  std::vector<Arc> in;
  std::vector<Arc> out;
  std::vector<Arc> inhibit = {};
};

// A net from input and output arcs (weights > 0; inhibitor weights as upper bounds).
ExplorationNet make_net(std::uint32_t places, SparseMarking initial, const std::vector<Tr>& trs,
                        std::vector<std::vector<std::uint8_t>> priority = {}) {
  std::vector<TransitionTables> tables;
  for (const Tr& t : trs) {
    std::map<std::uint32_t, std::int32_t> effect;
    std::map<std::uint32_t, PlaceCondition> cond;
    for (const Arc& a : t.in) {
      effect[a.place] -= a.weight;
      cond[a.place] = PlaceCondition{a.place, a.weight, a.weight, 0, false};
    }
    for (const Arc& a : t.inhibit) {
      PlaceCondition& c = cond[a.place];
      c.place = a.place;
      c.bounded = true;
      c.upper = a.weight;
    }
    for (const Arc& a : t.out) effect[a.place] += a.weight;
    TransitionTables tt;
    for (const auto& [p, d] : effect) {
      if (d != 0) tt.effect.push_back(MarkingCell{static_cast<PlaceIndex>(p), d});
    }
    for (const auto& [p, c] : cond) tt.enabling.push_back(c);
    tables.push_back(tt);
  }
  return ExplorationNet(places, std::move(initial), tables, priority, {});
}

struct Run {
  std::unique_ptr<MarkingGraph> graph;
  std::unique_ptr<MarkingStore> store;
  ExplorationCells cells;
  ExplorationResult result;
  std::ostringstream err;
};

std::unique_ptr<Run> explore(const ExplorationNet& net, ExplorationSettings settings,
                             ExpansionRule rule = {}) {
  auto run = std::make_unique<Run>();
  run->graph = std::make_unique<MarkingGraph>(net.place_count(), net.transition_count());
  run->store = std::make_unique<MarkingStore>(*run->graph);
  run->cells.error_stream = &run->err;
  run->result = settings.depth_first ? build_marking_graph_dfs(net, rule, settings, run->cells, *run->store)
                                     : build_marking_graph_bfs(net, rule, settings, run->cells, *run->store);
  return run;
}

ExplorationSettings bfs() { return {}; }
ExplorationSettings dfs() {
  ExplorationSettings s;
  s.depth_first = true;
  return s;
}
ExplorationSettings without_liveness(ExplorationSettings s) {
  s.liveness = false;
  return s;
}

// Two tokens circulating between two places in a ring of three places.
ExplorationNet ring() {
  return make_net(3, {{0, 2}}, {{{{0, 1}}, {{1, 1}}}, {{{1, 1}}, {{2, 1}}}, {{{2, 1}}, {{0, 1}}}});
}

TEST(MarkingBuilders, EveryBuilderFindsTheSameGraphOfABoundedNet) {
  const ExplorationNet net = ring();
  for (const ExplorationSettings& s : {bfs(), dfs(), without_liveness(dfs()), without_liveness(bfs())}) {
    const auto run = explore(net, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
    EXPECT_EQ(run->result.states, 6);  // 2 tokens over 3 places
    EXPECT_EQ(run->result.transitions, 9);
    EXPECT_EQ(run->result.root, 0u);
    EXPECT_TRUE(run->store->isavl());
    if (s.liveness) {
      for (StateIndex st = 0; st < 6; ++st) EXPECT_EQ(run->graph->component(st), 0);
      EXPECT_EQ(run->cells.component_counter, 0);
    } else {
      EXPECT_EQ(run->graph->component(0), -1);
    }
  }
}

TEST(MarkingBuilders, BreadthFirstNumbersInBreadthFirstOrderAndEdgesFollowTheExpansion) {
  // t0: p0 -> p1, t1: p0 -> p2, t2: p1 -> p3
  const auto net = make_net(4, {{0, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{2, 1}}}, {{{1, 1}}, {{3, 1}}}});
  const auto run = explore(net, bfs());
  const MarkingGraph& g = *run->graph;
  ASSERT_EQ(run->result.states, 4);
  EXPECT_EQ(g.marking(1), (SparseMarking{{1, 1}}));
  EXPECT_EQ(g.marking(2), (SparseMarking{{2, 1}}));
  EXPECT_EQ(g.marking(3), (SparseMarking{{3, 1}}));
  ASSERT_EQ(g.edge_count(0), 2u);
  EXPECT_EQ(g.edge_label(0, 0), 0);
  EXPECT_EQ(g.edge_target(0, 1), 2u);
  // A chain: deeper components first.
  EXPECT_EQ(g.component(3), 0);
  EXPECT_EQ(g.component(1), 1);
  EXPECT_EQ(g.component(2), 2);
  EXPECT_EQ(g.component(0), 3);
}

TEST(MarkingBuilders, DepthFirstNumbersComponentsOnTheWay) {
  const auto net = make_net(3, {{0, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{1, 1}}, {{2, 1}}}});
  const auto run = explore(net, dfs());
  EXPECT_EQ(run->graph->component(2), 0);
  EXPECT_EQ(run->graph->component(1), 1);
  EXPECT_EQ(run->graph->component(0), 2);
  for (StateIndex s = 0; s < 3; ++s) EXPECT_EQ(run->graph->link(s), no_state);
}

TEST(MarkingBuilders, InitialMarkingEnablingNothing) {
  const auto net = make_net(1, {{0, 1}}, {{{{0, 2}}, {}}});
  for (const ExplorationSettings& s : {bfs(), dfs(), without_liveness(dfs())}) {
    const auto run = explore(net, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
    EXPECT_EQ(run->result.states, 1);
    EXPECT_EQ(run->result.transitions, 0);
    EXPECT_EQ(run->graph->edge_count(0), 0u);
    if (s.liveness) {
      EXPECT_EQ(run->graph->component(0), 0);
    }
  }
}

TEST(MarkingBuilders, StoppingTestReportsAStrictCovering) {
  // t: -> p0 ; and t: p -> p + q
  const auto source = make_net(1, {}, {{{}, {{0, 1}}}});
  const auto loop = make_net(2, {{0, 1}}, {{{{0, 1}}, {{0, 1}, {1, 1}}}});
  for (const ExplorationNet* net : {&source, &loop}) {
    for (const ExplorationSettings& s : {bfs(), dfs(), without_liveness(dfs())}) {
      const auto run = explore(*net, s);
      EXPECT_EQ(run->result.outcome.kind, OutcomeKind::unbounded);
      EXPECT_EQ(run->result.outcome.later, 1u);
      EXPECT_EQ(run->result.outcome.earlier, 0u);
      EXPECT_EQ(run->result.states, 2);
      EXPECT_EQ(run->result.transitions, 1);
      EXPECT_EQ(run->graph->edge_target(0, 0), 1u);
      EXPECT_EQ(run->store->created(), 1u);  // the witness is not stored
    }
  }
}

TEST(MarkingBuilders, FinishedDepthFirstStatesAreNoAncestors) {
  // p0 marked; t1: p0 -> p1; t2: p0 -> p1 + p2. {p1, p2} covers {p1}, which
  // is not an ancestor of it.
  const auto net = make_net(3, {{0, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{1, 1}, {2, 1}}}});
  for (const ExplorationSettings& s : {without_liveness(dfs()), dfs(), bfs()}) {
    const auto run = explore(net, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
    EXPECT_EQ(run->result.states, 3);
  }
}

TEST(MarkingBuilders, CountLimitStopsAndLeavesTheFrontierUnexplored) {
  const auto source = make_net(1, {}, {{{}, {{0, 1}}}});
  ExplorationSettings s = bfs();
  s.stopping_test = 0;
  s.state_limit = 5;
  for (const bool depth : {false, true}) {
    s.depth_first = depth;
    const auto run = explore(source, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::limit);
    EXPECT_EQ(run->result.states, 5);
    EXPECT_TRUE(run->cells.count_limit_reached);
    const StateIndex last = 4;
    if (!depth) {
      ASSERT_EQ(run->graph->edge_count(last), 1u);  // expanded in the frontier phase
    }
    EXPECT_TRUE(run->graph->edge_pending(last, 0));
  }
  s.state_limit = 1;
  s.depth_first = false;
  const auto one = explore(ring(), s);
  EXPECT_EQ(one->result.states, 1);
  EXPECT_EQ(one->result.transitions, 0);
  EXPECT_TRUE(one->graph->edge_pending(0, 0));
  EXPECT_EQ(one->graph->component(0), -1);
}

TEST(MarkingBuilders, BoundsAndEnablingLimitsBecomeOutcomes) {
  const auto grow = make_net(2, {{0, 3}}, {{{{0, 1}}, {{0, 1}, {1, 2}}}});
  ExplorationSettings s = bfs();
  s.stopping_test = 0;
  s.marking_bound = 2;
  auto run = explore(grow, s);  // the initial marking passes no bound of 2
  EXPECT_EQ(run->result.outcome.kind, OutcomeKind::pbound_overflow);
  EXPECT_EQ(run->result.outcome.index, 0u);
  EXPECT_EQ(run->result.root, no_state);
  s.marking_bound = 3;
  run = explore(grow, s);
  EXPECT_EQ(run->result.outcome.kind, OutcomeKind::pbound_overflow);
  EXPECT_EQ(run->result.outcome.index, 1u);
  EXPECT_EQ(run->result.root, 0u);
  EXPECT_EQ(run->result.states, 2);

  ExpansionRule rule;
  rule.enabled_lower_bound = 2;
  for (const ExplorationSettings& d : {bfs(), dfs(), without_liveness(dfs())}) {
    run = explore(ring(), d, rule);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::fbound_underflow);
    const bool plain = d.depth_first && !d.liveness;
    EXPECT_EQ(run->result.root, plain ? no_state : 0u);
    EXPECT_EQ(run->result.states, plain ? 0 : 1);
  }
  rule = ExpansionRule{};
  rule.multienabledness_limit = 1;
  run = explore(make_net(2, {{0, 2}, {1, 3}}, {{{{0, 1}}, {}}, {{{1, 1}}, {}}}), bfs(), rule);
  EXPECT_EQ(run->result.outcome.kind, OutcomeKind::mbound_overflow);
  EXPECT_EQ(run->result.outcome.index, 1u);
}

TEST(MarkingBuilders, CountsWidenTheLanesAsNeeded) {
  const auto net = make_net(3, {{0, 1}}, {{{{0, 1}}, {{1, 70000}}}, {{{1, 70000}}, {{2, 3}}}});
  for (const ExplorationSettings& s : {bfs(), dfs()}) {
    const auto run = explore(net, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
    EXPECT_EQ(run->result.states, 3);
    EXPECT_EQ(run->graph->marking(0), (SparseMarking{{0, 1}}));
    EXPECT_EQ(run->graph->marking(1), (SparseMarking{{1, 70000}}));
    EXPECT_EQ(run->graph->marking(2), (SparseMarking{{2, 3}}));
    EXPECT_EQ(run->graph->layout().lane_bits(), 32u);
    EXPECT_TRUE(run->store->isavl());
  }
}

TEST(MarkingBuilders, ASecondTokenOnASafePlaceWidensTheLanes) {
  // t0: p0 -> p1 with p1 marked; t1: p1*2 -> p2.
  const auto net = make_net(3, {{0, 1}, {1, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{1, 2}}, {{2, 1}}}});
  for (const ExplorationSettings& s : {bfs(), dfs()}) {
    const auto run = explore(net, s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
    ASSERT_EQ(run->result.states, 3);
    EXPECT_EQ(run->graph->marking(1), (SparseMarking{{1, 2}}));
    EXPECT_EQ(run->graph->marking(2), (SparseMarking{{2, 1}}));
  }
}

TEST(MarkingBuilders, ProgressLinesAndTheirErasure) {
  // A chain of 25000 states: t: p0 -> p0 + p1 bounded by an inhibitor.
  const auto net = make_net(2, {{0, 1}}, {{{{0, 1}}, {{0, 1}, {1, 1}}, {{1, 24999}}}});
  ExplorationSettings s = bfs();
  s.stats = true;
  s.stopping_test = 0;
  auto run = explore(net, s);
  EXPECT_EQ(run->result.states, 25000);
  EXPECT_EQ(run->err.str(), "\r\x1b[0K10000 states\r\x1b[0K20000 states\r\x1b[0K");
  s.depth_first = true;
  run = explore(net, s);
  EXPECT_EQ(run->err.str(),
            "\r\x1b[0K10000 states, 9999 transitions\r\x1b[0K20000 states, 19999 transitions\r\x1b[0K");
}

TEST(MarkingBuilders, ExploreOffReturnsAtOnce) {
  ExplorationSettings s = dfs();
  s.explore = false;
  s.stats = true;
  for (const bool depth : {false, true}) {
    s.depth_first = depth;
    const auto run = explore(ring(), s);
    EXPECT_EQ(run->result.outcome.kind, OutcomeKind::no_reach);
    EXPECT_EQ(run->graph->slot_count(), 0u);
    EXPECT_EQ(run->err.str(), "");
  }
}

TEST(GraphPasses, RenumberingCountsReachableStatesAndParallelEdges) {
  // t0 and t1 both p0 -> p1.
  const auto net = make_net(2, {{0, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{1, 1}}}});
  ExplorationSettings s = bfs();
  s.liveness = false;
  const auto run = explore(net, s);
  std::int64_t states = -1, transitions = -1;
  std::int32_t initial = -1;
  renumber_reachable_states(*run->graph, 0, states, transitions, initial);
  EXPECT_EQ(states, 2);
  EXPECT_EQ(transitions, 2);
  EXPECT_EQ(initial, 0);
  EXPECT_EQ(run->graph->cursor(1), 1);
  std::int32_t counter = 4;
  graph::number_components(*run->graph, 0u, counter);
  EXPECT_EQ(run->graph->component(1), 5);
  EXPECT_EQ(run->graph->component(0), 6);
  // Once numbered, a second pass goes on from the counter.
  graph::number_components(*run->graph, 0u, counter);
  EXPECT_EQ(run->graph->component(1), 7);
  EXPECT_EQ(run->graph->component(0), 8);
  EXPECT_EQ(run->graph->link(0), no_state);
}

// The marking graph through the plain stored-graph view alone, so that the
// component pass takes its general path (no raw edges, no lent link cells,
// no one-component sweeps).
struct PlainView {
  MarkingGraph* g;
  using State = StateIndex;
  bool is_state(State s) const { return g->is_state(s); }
  State none() const { return g->none(); }
  std::uint32_t index(State s) const { return g->index(s); }
  std::uint32_t slot_count() const { return g->slot_count(); }
  State link(State s) const { return g->link(s); }
  void set_link(State s, State t) { g->set_link(s, t); }
  std::int32_t cursor(State s) const { return g->cursor(s); }
  void set_cursor(State s, std::int32_t v) { g->set_cursor(s, v); }
  std::int32_t component(State s) const { return g->component(s); }
  void set_component(State s, std::int32_t c) { g->set_component(s, c); }
  std::int32_t state_number(State s) const { return g->state_number(s); }
  std::size_t edge_count(State s) const { return g->edge_count(s); }
  std::int32_t edge_label(State s, std::size_t i) const { return g->edge_label(s, i); }
  State edge_target(State s, std::size_t i) const { return g->edge_target(s, i); }
  bool edge_pending(State s, std::size_t i) const { return g->edge_pending(s, i); }
};

TEST(GraphPasses, ComponentsOfTheArenaMatchTheGeneralSearch) {
  struct Case {
    ExplorationNet net;
    std::int32_t components;
  };
  const std::vector<Case> cases = {
      {ring(), 1},
      // A deadlock after a choice.
      {make_net(4, {{0, 1}}, {{{{0, 1}}, {{1, 1}}}, {{{0, 1}}, {{2, 1}}}, {{{1, 1}}, {{3, 1}}}}), 4},
      // A ring that a one-way transition leaves for a second ring: no
      // deadlock, two components.
      {make_net(4, {{0, 1}},
                {{{{0, 1}}, {{1, 1}}},
                 {{{1, 1}}, {{0, 1}}},
                 {{{1, 1}}, {{2, 1}}},
                 {{{2, 1}}, {{3, 1}}},
                 {{{3, 1}}, {{2, 1}}}}),
       2},
      // Three tokens in a ring of five places: one component that takes the
      // sweeps several rounds.
      {make_net(5, {{0, 3}},
                {{{{0, 1}}, {{1, 1}}},
                 {{{1, 1}}, {{2, 1}}},
                 {{{2, 1}}, {{3, 1}}},
                 {{{3, 1}}, {{4, 1}}},
                 {{{4, 1}}, {{0, 1}}}}),
       1},
  };
  for (const Case& c : cases) {
    for (ExplorationSettings s : {bfs(), dfs()}) {
      s = without_liveness(s);
      s.output_reads_edges = true;  // the edges kept, the pass not yet run
      const auto plain = explore(c.net, s);
      const auto arena = explore(c.net, s);
      std::int32_t plain_counter = 2, arena_counter = 2;
      PlainView view{plain->graph.get()};
      graph::number_components(view, 0u, plain_counter);
      graph::number_components(*arena->graph, 0u, arena_counter);
      EXPECT_EQ(plain_counter, 2 + c.components);
      EXPECT_EQ(arena_counter, plain_counter);
      ASSERT_EQ(arena->graph->slot_count(), plain->graph->slot_count());
      for (StateIndex st = 0; st < plain->graph->slot_count(); ++st) {
        EXPECT_EQ(arena->graph->component(st), plain->graph->component(st)) << st;
        EXPECT_EQ(arena->graph->link(st), no_state);
      }
    }
  }
}

// A net with many places must not pay places x transitions memory for the
// invariant shortcut before exploring its two markings (under the sanitizers
// the dense rows of 30,000 places would take gigabytes).
TEST(MarkingBuilders, ManyMarkedPlacesExploreWithoutTheInvariantShortcut) {
  constexpr std::uint32_t places = 30000;
  SparseMarking initial;
  for (std::uint32_t p = 0; p < places; ++p) initial.push_back({static_cast<PlaceIndex>(p), 1});
  const ExplorationNet net = make_net(places + 1, initial, {{{{0, 1}}, {{places, 1}}}});
  const auto run = explore(net, bfs());
  EXPECT_EQ(run->result.outcome.kind, OutcomeKind::completed);
  EXPECT_EQ(run->result.states, 2);
  EXPECT_EQ(run->result.transitions, 1);
}

// Readers and writers on a lock of one place per reader: a reader takes its
// own, a writer takes all of them, or one of two halves that share the
// first place. The writers' idle places, marked almost everywhere, come
// first in the lock's word for some writers. The breadth-first expansion of
// one-token nets must find every transition the general expansion of the
// depth-first search finds, also once it has chosen other places to look
// the writers up by.
TEST(MarkingBuilders, SafeExpansionFindsEveryTransitionWhateverPlacesItWatches) {
  constexpr std::uint32_t readers = 8;
  constexpr std::uint32_t writers = 300;
  // Places: the lock, then the idle and busy places of the writers, then
  // those of the readers.
  const auto writer_idle = [](std::uint32_t w) { return readers + 2 * w; };
  const auto reader_idle = [](std::uint32_t r) { return readers + 2 * writers + 2 * r; };
  SparseMarking initial;
  for (std::uint32_t p = 0; p < readers; ++p) initial.push_back({static_cast<PlaceIndex>(p), 1});
  for (std::uint32_t w = 0; w < writers; ++w) initial.push_back({static_cast<PlaceIndex>(writer_idle(w)), 1});
  for (std::uint32_t r = 0; r < readers; ++r) initial.push_back({static_cast<PlaceIndex>(reader_idle(r)), 1});
  std::vector<Tr> trs;
  for (std::uint32_t r = 0; r < readers; ++r) {
    trs.push_back({{{reader_idle(r), 1}, {r, 1}}, {{reader_idle(r) + 1, 1}}});
    trs.push_back({{{reader_idle(r) + 1, 1}}, {{reader_idle(r), 1}, {r, 1}}});
  }
  for (std::uint32_t w = 0; w < writers; ++w) {
    Tr start{{{writer_idle(w), 1}}, {{writer_idle(w) + 1, 1}}};
    Tr end{{{writer_idle(w) + 1, 1}}, {{writer_idle(w), 1}}};
    for (std::uint32_t p = 0; p < readers; ++p) {
      const bool taken = w % 3 == 0 || p == 0 || (w % 3 == 1) == (p < readers / 2);
      if (!taken) continue;
      start.in.push_back({p, 1});
      end.out.push_back({p, 1});
    }
    trs.push_back(start);
    trs.push_back(end);
  }
  const ExplorationNet net = make_net(readers + 2 * writers + 2 * readers, initial, trs);
  const auto breadth = explore(net, without_liveness(bfs()));
  const auto depth = explore(net, without_liveness(dfs()));
  EXPECT_EQ(breadth->result.outcome.kind, OutcomeKind::completed);
  EXPECT_EQ(depth->result.outcome.kind, OutcomeKind::completed);
  // Any set of readers at work, a writer of all alone, or a writer of a half
  // with any set of the readers outside it (four, or three).
  EXPECT_EQ(breadth->result.states, (1 << readers) + writers / 3 + (writers / 3) * (16 + 8));
  EXPECT_EQ(breadth->result.states, depth->result.states);
  EXPECT_EQ(breadth->result.transitions, depth->result.transitions);
}

}  // namespace
}  // namespace vesk::marking
