// The refinement run over the strong class graph of small nets.
#include "explore/refinement/refinement.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "explore/classes/class_explorer.hpp"
#include "explore/classes/class_net_fixture.hpp"
#include "explore/classes/construction.hpp"
#include "explore/refinement/refinement_graph.hpp"

namespace vesk::refinement {
namespace {

using classes::testing::class_net;
using classes::testing::interval;

// a [0,4] p -> p2, b [1,3] q -> q2, c [2,5] p2 -> p: the class after a
// holds b's clocks in [0,3], and c fires only from those up to 1.
Net split_net() {
  return class_net(4, {{0, 1}, {1, 1}},
                   {{{{0, 1, 1, 0}}, {{0, -1}, {2, 1}}, interval(0, 4)},
                    {{{1, 1, 1, 0}}, {{1, -1}, {3, 1}}, interval(1, 3)},
                    {{{2, 1, 1, 0}}, {{0, 1}, {2, -1}}, interval(2, 5)}});
}

struct StrongRun {
  explicit StrongRun(const Net& net, bool inclusion)
      : store(classes, {inclusion, false, false}), graph(classes) {
    classes::ConstructionSettings settings;
    settings.initial.clock_space = true;
    classes::StrongConstruction construction(net, settings, classes, store, err);
    marking::ExplorationSettings explore;
    explore.class_inclusion = inclusion;
    explore.refined = true;
    marking::ExplorationCells cells;
    cells.error_stream = &err;
    strong = classes::explore_class_graph(construction, explore, cells);
    import_class_graph(classes, graph);
    refine.inclusion = inclusion;
    refine.stats = true;
    refine.initial = settings.initial;
  }
  // Refines; returns the classes and edges reached, and the statistics lines.
  std::string run(const Net& net, std::int32_t& states, std::int32_t& edges) {
    std::ostringstream lines;
    bool limit = false;
    Refinement r(net, refine, store, graph, lines, start_time_limit(0), limit);
    ExplorationOutcome outcome;
    const ClassIndex root = r.run(strong.root, outcome);
    EXPECT_TRUE(outcome.is_completed());
    number_refined_graph(graph, root, states, edges);
    return lines.str();
  }

  std::ostringstream err;
  classes::ClassGraph classes;
  classes::ClassStore<classes::TimeBoundDomains> store;
  RefinementGraph graph;
  marking::ExplorationResult strong;
  RefinementSettings refine;
};

TEST(Refinement, SplitsTheClassThatCutsAnEdge) {
  const Net net = split_net();
  StrongRun run(net, false);
  ASSERT_EQ(run.strong.states, 10);
  std::int32_t states = 0, edges = 0;
  const std::string lines = run.run(net, states, edges);
  EXPECT_EQ(lines,
            "0 loops, 0 splits, 0 checks, 0 fchecks, 10 nodes, 10 live, 1 queued\n"
            "4 loops, 1 splits, 0 checks, 2 fchecks, 12 nodes, 11 live, 0 queued\n");
  EXPECT_EQ(states, 11);
  EXPECT_EQ(edges, 15);
}

TEST(Refinement, ARebuildKeepsTheGraphAndWritesTheSeparator) {
  const Net net = split_net();
  for (const bool inclusion : {false, true}) {
    StrongRun plain(net, inclusion);
    std::int32_t states = 0, edges = 0;
    plain.run(net, states, edges);
    StrongRun rebuilt(net, inclusion);
    rebuilt.refine.rebuild_splits = 1;
    std::int32_t rebuilt_states = 0, rebuilt_edges = 0;
    const std::string lines = rebuilt.run(net, rebuilt_states, rebuilt_edges);
    EXPECT_EQ(rebuilt_states, states) << inclusion;
    EXPECT_EQ(rebuilt_edges, edges) << inclusion;
    // Before the rebuild, the separator, after it; then the end.
    const std::size_t separator = lines.find("\n--------------------------\n");
    ASSERT_NE(separator, std::string::npos) << lines;
    EXPECT_NE(lines.find(" live, ", separator + 28), std::string::npos) << lines;
    EXPECT_TRUE(rebuilt.store.isavl());
  }
}

TEST(Refinement, InclusionFindsTheInitialClassAndSettlesItsEdges) {
  const Net net = split_net();
  StrongRun run(net, true);
  std::int32_t states = 0, edges = 0;
  run.run(net, states, edges);
  EXPECT_EQ(states, 7);
  EXPECT_EQ(edges, 11);
}

TEST(Refinement, AnExpiredTimeLimitStopsBeforeTheFirstCheckAndStillCleansUp) {
  const Net net = split_net();
  for (const bool inclusion : {false, true}) {
    StrongRun run(net, inclusion);
    run.refine.stats = false;
    std::ostringstream lines;
    bool limit = false;
    TimeLimitContext expired{1, process_cpu_milliseconds() - 5000};
    Refinement r(net, run.refine, run.store, run.graph, lines, expired, limit);
    ExplorationOutcome outcome;
    const ClassIndex root = r.run(run.strong.root, outcome);
    EXPECT_EQ(outcome.kind, OutcomeKind::limit);
    EXPECT_EQ(r.state().checks + r.state().fchecks, 0);
    EXPECT_TRUE(lines.str().empty());
    // The initial class's edges are settled: plain labels, targets kept.
    ASSERT_GT(run.graph.edge_count(root), 0u);
    for (const RefinedEdge& e : run.graph.edges(root)) {
      EXPECT_EQ(edge_state(e.label), EdgeState::stable);
      EXPECT_NE(e.target, no_class);
    }
  }
}

TEST(Refinement, AClassLimitStopsAtTheNextLiveNode) {
  const Net net = split_net();
  StrongRun run(net, false);
  run.refine.class_limit = 11;
  std::ostringstream lines;
  bool limit = false;
  Refinement r(net, run.refine, run.store, run.graph, lines, start_time_limit(0), limit);
  ExplorationOutcome outcome;
  r.run(run.strong.root, outcome);
  EXPECT_EQ(outcome.kind, OutcomeKind::limit);
  EXPECT_TRUE(limit);
  EXPECT_EQ(r.nodes(), 12);  // the one split made two classes before the test
}

}  // namespace
}  // namespace vesk::refinement
