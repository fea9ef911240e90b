/*
 * Runs the breadth-first and depth-first searches over small hand-written models and checks their
 * counts, outcomes, progress text and component numbers. A fake explorer turns model states into
 * graph states as they are first reached: the search asks it to expand a state into pending edges,
 * then to fire them one by one, and to finish at the end. What it records on the way, such as the
 * parents it was handed, lets the tests see the order of the calls. The searches write to counters
 * and an error stream that each test owns, so thresholds and starting numbers can be set
 * beforehand.
 */
#include "explore/search/search.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "graph/test_graph.hpp"

namespace vesk::search {
namespace {

// A graph that grows as the fake explorer stores states.
struct GrowingGraph : testing::TestGraph {
  GrowingGraph() : TestGraph(0) {}
  void set_component(State s, std::int32_t c) { nodes[s].component = c; }
  // A state is its index in `nodes`, and its link starts out as the state it was reached from, or
  // none for the root.
  State add(State parent) {
    Node n;
    n.number = static_cast<std::int32_t>(nodes.size());
    n.link = parent;
    nodes.push_back(n);
    return static_cast<State>(nodes.size() - 1);
  }
};

enum class Move : std::uint8_t { to, not_firable, witness, fails };
// For a witness, `target` is only the model number recorded for the new state; edges that fail or
// cannot fire ignore it.
struct Edge {
  Move move;
  int target = 0;  // the model state reached
};

// An explorer over a little model: model state k has the edges moves[k];
// the graph stores model states as they are first reached.
struct FakeExplorer {
  using State = std::uint32_t;
  std::vector<std::vector<Edge>> moves;
  std::set<int> skipped;  // model states subsumed while queued
  std::int32_t state_limit = 0;
  GrowingGraph g;
  // model_of maps a graph state to its model state and `stored` maps back. model_of must grow with
  // each node added, or later lookups would read the wrong model state.
  std::vector<int> model_of;
  std::map<int, State> stored;
  std::vector<State> parents;  // the parent handed to every fire
  int finished = 0;
  std::size_t error_at_finish = 0;
  const std::ostringstream* err = nullptr;

  GrowingGraph& graph() { return g; }
  State store(int m, State parent) {
    const State s = g.add(parent);
    model_of.push_back(m);
    stored[m] = s;
    return s;
  }
  State start(ExplorationOutcome&) { return store(0, g.none()); }
  void start_clock() {}
  // A state_limit of 0 means that there is no limit.
  bool limit_reached(std::int32_t states) const { return state_limit > 0 && states >= state_limit; }
  bool expand(State s, ExplorationOutcome&) {
    // Edges are added in the order of moves[k], so edge i of a state always matches move i. fire
    // relies on this to find its move.
    for (const Edge& e : moves[model_of[s]]) g.edge(s, static_cast<std::int32_t>(e.move), g.pending);
    return true;
  }
  Fired fire(State s, std::size_t i, State parent, State& target, ExplorationOutcome& outcome) {
    // The parent is recorded before the outcome is known, so edges that cannot fire also leave an
    // entry.
    parents.push_back(parent);
    const Edge e = moves[model_of[s]][i];
    auto& edge = g.nodes[s].edges[i];
    switch (e.move) {
      case Move::not_firable: edge.target = g.no_successor; return Fired::not_firable;
      case Move::fails: throw std::runtime_error("rule failed");
      case Move::witness:
        // A witness gets a node of its own but no entry in `stored`, so no later edge can lead
        // back to it.
        target = edge.target = g.add(parent);
        model_of.push_back(e.target);
        outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, target, 0};
        return Fired::witness;
      case Move::to: break;
    }
    // An edge to a known model state reuses its graph state and reports old_state; only a first
    // visit creates a node.
    const auto it = stored.find(e.target);
    const bool fresh = it == stored.end();
    target = edge.target = fresh ? store(e.target, parent) : it->second;
    return fresh ? Fired::new_state : Fired::old_state;
  }
  bool skip(State s) const { return skipped.count(model_of[s]) != 0; }
  std::int32_t subsumed_count() const { return static_cast<std::int32_t>(skipped.size()); }
  void finish(ExplorationResult&) {
    ++finished;
    // The length of the error text at this moment shows what was written before finish and what
    // came after it.
    if (err != nullptr) error_at_finish = err->str().size();
  }
};

// 0 -a-> 1, 0 -b-> 2, 0 -c-> (cannot fire); 1 -> 2, 1 -> 3; 2 -> 0; 3 has no edge.
std::vector<std::vector<Edge>> small_model() {
  return {{{Move::to, 1}, {Move::to, 2}, {Move::not_firable}},
          {{Move::to, 2}, {Move::to, 3}},
          {{Move::to, 0}},
          {}};
}

// The cells refer to the counters declared above them, so values that a test sets after
// construction still reach the search, and the final counter can be read back.
struct Search {
  std::ostringstream err;
  graph::ProgressCounters progress;
  graph::StoreProgressCounters store_progress;
  std::int32_t counter = -1;
  SearchCells cells{progress, store_progress, counter};
  SearchSettings settings;
  Search() { settings.error = &err; }
};

TEST(BreadthFirstSearch, CountsStatesAndEdgesAndMarksEdgesThatCannotFire) {
  for (const bool parents : {true, false}) {
    FakeExplorer x;
    x.moves = small_model();
    Search s;
    s.settings.parents = parents;
    const ExplorationResult r = breadth_first_search(x, s.settings, s.cells);
    EXPECT_TRUE(r.outcome.is_completed());
    EXPECT_EQ(r.root, 0u);
    EXPECT_EQ(r.states, 4);
    EXPECT_EQ(r.transitions, 5);
    EXPECT_EQ(x.g.edge_target(0, 2), x.g.no_successor);
    EXPECT_EQ(x.finished, 1);
    // The expanded state is the parent of its successors, or none.
    const std::vector<std::uint32_t> with{0, 0, 0, 1, 1, 2};
    EXPECT_EQ(x.parents, parents ? with : std::vector<std::uint32_t>(6, x.g.none()));
  }
}

TEST(BreadthFirstSearch, SkipsSubsumedStatesAndWritesTheInclusionLine) {
  FakeExplorer x;
  x.moves = small_model();
  x.skipped = {1};
  Search s;
  s.settings.stats = true;
  s.settings.inclusion = true;
  s.store_progress.threshold = 1;
  x.err = &s.err;
  const ExplorationResult r = breadth_first_search(x, s.settings, s.cells);
  EXPECT_TRUE(r.outcome.is_completed());
  // Model state 3 can be reached only through the skipped state 1, so 0, 1 and 2 remain. The edges
  // counted are 0 to 1, 0 to 2 and 2 to 0.
  EXPECT_EQ(r.states, 3);
  EXPECT_EQ(r.transitions, 3);
  EXPECT_EQ(x.g.edge_count(1), 0u);  // never expanded
  // The line of the first expanded state, then the erase after the finish.
  EXPECT_EQ(s.err.str(), "\r\x1b[0K1 created, 1 linked, 0 active\r\x1b[0K");
  // The erase sequence is five characters long, so finish was called just before it was written.
  EXPECT_EQ(x.error_at_finish, s.err.str().size() - 5);
}

TEST(BreadthFirstSearch, DrainsTheQueueAfterALimitWithoutLinesOrSkippedStates) {
  for (const bool skip_one : {false, true}) {
    FakeExplorer x;
    x.moves = {
        {{Move::to, 1}, {Move::to, 2}, {Move::to, 3}}, {{Move::to, 0}}, {{Move::to, 0}}, {{Move::to, 0}}};
    if (skip_one) x.skipped = {1};
    x.state_limit = 3;
    Search s;
    s.settings.stats = true;
    s.store_progress.threshold = 1;
    const ExplorationResult r = breadth_first_search(x, s.settings, s.cells);
    EXPECT_EQ(r.outcome.kind, OutcomeKind::limit);
    // State 0 reaches the limit with its second edge, 0 and its two successors being stored, so
    // its third edge stays pending. States 1 and 2 are still expanded, unless skipped, but their
    // edges are not fired.
    EXPECT_EQ(r.states, 3);
    EXPECT_EQ(r.transitions, 2);
    EXPECT_TRUE(x.g.edge_pending(0, 2));
    EXPECT_EQ(x.g.edge_count(1), skip_one ? 0u : 1u);
    EXPECT_EQ(x.g.edge_count(2), 1u);
    EXPECT_TRUE(x.g.edge_pending(2, 0));
    EXPECT_EQ(s.err.str(), "\r\x1b[0K1 states\r\x1b[0K");  // none in the drain
  }
}

TEST(Searches, AWitnessCountsAStateAndAnEdgeAndEndsTheSearch) {
  for (const int order : {0, 1, 2}) {
    FakeExplorer x;
    x.moves = {{{Move::to, 1}, {Move::to, 2}}, {{Move::witness, 5}, {Move::to, 2}}, {}};
    Search s;
    const ExplorationResult r = order == 0   ? breadth_first_search(x, s.settings, s.cells)
                                : order == 1 ? depth_first_search(x, s.settings, s.cells, false)
                                             : depth_first_search(x, s.settings, s.cells, true);
    EXPECT_EQ(r.outcome.kind, OutcomeKind::unbounded) << order;
    // Breadth-first, state 2 is stored before 1 is expanded.
    EXPECT_EQ(r.states, order == 0 ? 4 : 3) << order;
    EXPECT_EQ(r.transitions, order == 0 ? 3 : 2) << order;
    EXPECT_EQ(x.finished, 1);
  }
}

TEST(Searches, AFailingRuleEndsTheSearchAsOtherAndStillFinishes) {
  for (const int order : {0, 1, 2}) {
    FakeExplorer x;
    // The first edge succeeds before the second throws, so two states are counted in each order.
    // The exception must not leave the search.
    x.moves = {{{Move::to, 1}, {Move::fails}}, {}};
    Search s;
    const ExplorationResult r = order == 0   ? breadth_first_search(x, s.settings, s.cells)
                                : order == 1 ? depth_first_search(x, s.settings, s.cells, false)
                                             : depth_first_search(x, s.settings, s.cells, true);
    EXPECT_EQ(r.outcome.kind, OutcomeKind::other);
    EXPECT_EQ(r.states, 2);
    EXPECT_EQ(x.finished, 1);
  }
}

TEST(DepthFirstSearch, NumbersComponentsAsTheyCompleteAndSkipsEdgesThatCannotFire) {
  for (const bool components : {false, true}) {
    FakeExplorer x;
    x.moves = small_model();
    Search s;
    // Starting at 4 shows that numbering continues from the counter it is given.
    s.counter = 4;
    s.settings.stats = true;
    s.progress.threshold = 3;
    const ExplorationResult r = depth_first_search(x, s.settings, s.cells, components);
    EXPECT_TRUE(r.outcome.is_completed());
    EXPECT_EQ(r.states, 4);
    EXPECT_EQ(r.transitions, 5);
    EXPECT_EQ(x.model_of, (std::vector<int>{0, 1, 2, 3}));  // 0, 1, 2 reached before 3
    EXPECT_EQ(x.g.edge_target(0, 2), x.g.no_successor);
    // The third state is stored after the edges 0 to 1 and 1 to 2, hence two transitions in the
    // line.
    EXPECT_EQ(s.err.str(), "\r\x1b[0K3 states, 2 transitions\r\x1b[0K");
    // The parent links set when the states were stored must be gone once the search ends.
    for (std::uint32_t q = 0; q < 4; ++q) EXPECT_EQ(x.g.link(q), x.g.none());
    if (components) {
      // State 3 has no way back and completes first, taking 4 + 1 = 5. States 0, 1 and 2 form a
      // cycle that completes only when the search returns to 0, and share 6.
      EXPECT_EQ(x.g.component(3), 5);
      for (std::uint32_t q = 0; q < 3; ++q) EXPECT_EQ(x.g.component(q), 6);
      EXPECT_EQ(s.counter, 6);
    } else {
      // Without components neither the states nor the counter are touched.
      EXPECT_EQ(x.g.component(0), -1);
      EXPECT_EQ(s.counter, 4);
    }
  }
}

}  // namespace
}  // namespace vesk::search
