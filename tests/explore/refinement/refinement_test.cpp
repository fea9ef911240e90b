// The refinement run over the strong class graph of small nets.
#include "explore/refinement/refinement.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
  // Places 0 to 3 are p, q, p2 and q2. Tokens can go round between p and p2, but b moves q's token
  // for good, so b fires at most once.
  return class_net(4, {{0, 1}, {1, 1}},
                   {{{{0, 1, 1, 0}}, {{0, -1}, {2, 1}}, interval(0, 4)},
                    {{{1, 1, 1, 0}}, {{1, -1}, {3, 1}}, interval(1, 3)},
                    {{{2, 1, 1, 0}}, {{0, 1}, {2, -1}}, interval(2, 5)}});
}

// Builds the strong class graph of a net, imports it into a refinement graph and keeps the
// settings for refining it. The refinement works on these members in place, so each run needs an
// object of its own.
template <classes::ClassState S>
struct BasicStrongRun {
  // The same inclusion flag goes to the store, the exploration and the refinement, so that all
  // three compare classes in the same way.
  explicit BasicStrongRun(const Net& net, bool inclusion)
      : store(classes, {inclusion, false, false}), graph(classes) {
    classes::ConstructionSettings settings;
    // The initial class is set up in clock space here, and the refinement later receives the same
    // initial settings.
    settings.initial.clock_space = true;
    classes::ClassConstruction<classes::ConstructionKind::Strong, S> construction(net, settings, classes,
                                                                                  store, err);
    marking::ExplorationSettings explore;
    explore.class_inclusion = inclusion;
    explore.refined = true;
    marking::ExplorationCells cells;
    cells.error_stream = &err;
    strong = classes::explore_class_graph(construction, explore, cells);
    // The import reads the finished class graph, so it has to follow the exploration.
    import_class_graph(classes, graph);
    refine.inclusion = inclusion;
    // Statistics are on by default because tests compare the lines that run returns.
    refine.stats = true;
    refine.initial = settings.initial;
  }
  // Refines; returns the classes and edges reached, and the statistics lines.
  std::string run(const Net& net, std::int64_t& states, std::int64_t& edges) {
    std::ostringstream lines;
    bool limit = false;
    ClassRefinement<S> r(net, refine, store, graph, lines, start_time_limit(0), limit);
    // The outcome is checked with EXPECT, since a fatal gtest assertion cannot be used in a
    // function that returns a value. Tests that expect a limit build the refinement themselves
    // instead of calling run.
    ExplorationOutcome outcome;
    const ClassIndex root = r.run(strong.root, outcome);
    EXPECT_TRUE(outcome.is_completed());
    // Counting starts at the root that the refinement returns, not at strong.root, which is only
    // its starting point.
    number_refined_graph(graph, root, states, edges);
    return lines.str();
  }

  std::ostringstream err;
  // `classes` stands before `store` and `graph` because both are constructed from it, and members
  // are initialised in the order of their declaration.
  classes::ClassGraph classes;
  classes::ClassStore<classes::TimeBoundDomains> store;
  RefinementGraph graph;
  marking::ExplorationResult strong;
  RefinementSettings refine;
};

using StrongRun = BasicStrongRun<classes::ClassState::marking>;
using DataStrongRun = BasicStrongRun<classes::ClassState::data>;

TEST(Refinement, SplitsTheClassThatCutsAnEdge) {
  const Net net = split_net();
  StrongRun run(net, false);
  ASSERT_EQ(run.strong.states, 10);
  std::int64_t states = 0, edges = 0;
  const std::string lines = run.run(net, states, edges);
  // The split adds two nodes and retires the one it replaces: 10 + 2 = 12 nodes, of which 10 - 1 +
  // 2 = 11 are live. The live count is also the number of states reached below.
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
    std::int64_t states = 0, edges = 0;
    plain.run(net, states, edges);
    StrongRun rebuilt(net, inclusion);
    // One split is enough to trigger a rebuild, and this net makes at least one with or without
    // inclusion. The plain run gives the counts that a rebuild must not change.
    rebuilt.refine.rebuild_splits = 1;
    std::int64_t rebuilt_states = 0, rebuilt_edges = 0;
    const std::string lines = rebuilt.run(net, rebuilt_states, rebuilt_edges);
    EXPECT_EQ(rebuilt_states, states) << inclusion;
    EXPECT_EQ(rebuilt_edges, edges) << inclusion;
    // Before the rebuild, the separator, after it; then the end.
    const std::size_t separator = lines.find("\n--------------------------\n");
    ASSERT_NE(separator, std::string::npos) << lines;
    // Searching from 28 characters further on skips the separator, so the match has to come from a
    // statistics line written after it.
    EXPECT_NE(lines.find(" live, ", separator + 28), std::string::npos) << lines;
    EXPECT_TRUE(rebuilt.store.isavl());
  }
}

// With inclusion the same net ends with 7 states and 11 edges, against 11 and 15 without it.
TEST(Refinement, InclusionFindsTheInitialClassAndSettlesItsEdges) {
  const Net net = split_net();
  StrongRun run(net, true);
  std::int64_t states = 0, edges = 0;
  run.run(net, states, edges);
  EXPECT_EQ(states, 7);
  EXPECT_EQ(edges, 11);
}

TEST(Refinement, AnExpiredTimeLimitStopsBeforeTheFirstCheckAndStillCleansUp) {
  const Net net = split_net();
  for (const bool inclusion : {false, true}) {
    StrongRun run(net, inclusion);
    // Statistics are off so that `lines` must stay empty, even though the run is cut short.
    run.refine.stats = false;
    std::ostringstream lines;
    bool limit = false;
    // The start is put 5000 milliseconds in the past, so the limit has already run out when the
    // refinement begins.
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
  // The 10 classes of the strong graph are below the limit, so the run can begin. The first split
  // takes the number of nodes to 12 and the stop follows.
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

// ---------------------------------------------------------------------------
// Data states

// The module's calls, in order.
std::string module_calls;

// The guards and the action log each call with its word before answering, so the test can check
// the order of the calls as well as the result.
std::int32_t refuses_zero(DataWord w) {
  module_calls += "pre1(" + std::to_string(w) + ") ";
  return w != 0;
}
std::int32_t admits_zero_only(DataWord w) {
  module_calls += "pre2(" + std::to_string(w) + ") ";
  return w == 0;
}
DataWord count(DataWord w) {
  module_calls += "act0(" + std::to_string(w) + ") ";
  return w + 1;
}
// Transition `u` is the one that may persist and `t` the one fired. Only u = 4 is refused.
std::int32_t independent_but_four(std::int32_t u, std::int32_t t) {
  module_calls += "ind(" + std::to_string(u) + "," + std::to_string(t) + ") ";
  return u != 4;
}

TEST(DataRefinement, PersistentTransitionsPassBothGuardsTheModuleAndTheNewMarking) {
  // t0 fires p0 -> p0 twice over; t1 to t4 each read a place of their own.
  std::vector<classes::testing::TransitionSpec> ts{{{{0, 1, 1, 0}}, {{0, 1}}, interval(0, 1)}};
  // These transitions change no tokens, and each needs a place that t0 does not touch. Whether
  // they persist is thus decided by the guards and the module alone.
  for (std::int32_t p = 1; p <= 4; ++p) ts.push_back({{{p, 1, 1, 0}}, {}, interval(0, 1)});
  Net net = class_net(5, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, ts);
  auto module = std::make_shared<DataModuleBinding>();
  // A null guard makes no call, which is why no "pre" entry for t0, t3 or t4 appears in the log.
  module->guards = {nullptr, refuses_zero, admits_zero_only, nullptr, nullptr};
  module->actions = {count, nullptr, nullptr, nullptr, nullptr};
  module->independence = independent_but_four;
  module->module_index = {0, 1, 2, 3, 4};
  net.data_module = module;
  const std::vector<TransitionIndex> transitions{0, 1, 2, 3, 4};
  MarkingWorkspace workspace = make_marking_workspace(5);
  DataFiringScratch work;

  module_calls.clear();
  EXPECT_FALSE(fire_transition_u_data(net, net.initial_marking, 0, transitions, 0, 0, {}, workspace, work));
  // t1's guard refuses the old word (no independence asked), t2's the new
  // one, the module ties t4 to t0.
  EXPECT_EQ(work.firing.staying, std::vector<TransitionIndex>{3});
  // The action first turns word 0 into 1, and the guards are tried on that new word. Persistence
  // then tries them on the old word 0 and asks the module about independence only where that guard
  // passes. t2 is still asked about, though the new word has already ruled it out.
  EXPECT_EQ(module_calls, "act0(0) pre1(1) pre2(1) pre1(0) pre2(0) ind(2,0) ind(3,0) ind(4,0) ");

  // Past -b the firing stops before the module is called.
  module_calls.clear();
  // Firing t0 would raise p0 from 1 to 2, above the bound of 1, and the result is 0, the index of
  // p0. The first call passed 0 as the bound and was not stopped by the same marking.
  EXPECT_EQ(fire_transition_u_data(net, net.initial_marking, 0, transitions, 0, 1, {}, workspace, work), 0);
  EXPECT_EQ(module_calls, "");
}

// Together these guards and actions keep a word that starts within 0 to 2 in that range: it rises
// only from below 2 and falls only from above 0.
std::int32_t below_two(DataWord w) { return w < 2; }
DataWord increment(DataWord w) { return w + 1; }
std::int32_t above_zero(DataWord w) { return w > 0; }
DataWord decrement(DataWord w) { return w - 1; }
std::int32_t always(std::int32_t, std::int32_t) { return 1; }

// The split net with a counter: a (guard: below 2) opens a round, r (guard:
// above 0) closes one. Many classes share their markings and differ in
// their words.
Net rounds_net() {
  // The first three transitions are those of split_net. The fourth, r, returns the token from q2
  // to q, so b can fire again and rounds can repeat.
  Net net = class_net(4, {{0, 1}, {1, 1}},
                      {{{{0, 1, 1, 0}}, {{0, -1}, {2, 1}}, interval(0, 4)},
                       {{{1, 1, 1, 0}}, {{1, -1}, {3, 1}}, interval(1, 3)},
                       {{{2, 1, 1, 0}}, {{0, 1}, {2, -1}}, interval(2, 5)},
                       {{{3, 1, 1, 0}}, {{1, 1}, {3, -1}}, interval(1, 2)}});
  auto module = std::make_shared<DataModuleBinding>();
  module->guards = {below_two, nullptr, nullptr, above_zero};
  module->actions = {increment, nullptr, nullptr, decrement};
  // The module declares every pair independent, so it never takes persistence away; the twin net
  // has no module that could do so.
  module->independence = always;
  module->module_index = {0, 1, 2, 3};
  net.data_module = module;
  return net;
}

// Its twin with the count in places: "open" (5) and its complement (4).
Net rounds_places_net() {
  // Place 5 holds the count and place 4 holds 2 minus the count, so their sum stays 2. A token in
  // place 4 stands for the guard "below 2" and one in place 5 for "above 0".
  return class_net(6, {{0, 1}, {1, 1}, {4, 2}},
                   {{{{0, 1, 1, 0}, {4, 1, 1, 0}}, {{0, -1}, {2, 1}, {4, -1}, {5, 1}}, interval(0, 4)},
                    {{{1, 1, 1, 0}}, {{1, -1}, {3, 1}}, interval(1, 3)},
                    {{{2, 1, 1, 0}}, {{0, 1}, {2, -1}}, interval(2, 5)},
                    {{{3, 1, 1, 0}, {5, 1, 1, 0}}, {{1, 1}, {3, -1}, {4, 1}, {5, -1}}, interval(1, 2)}});
}

TEST(DataRefinement, CountsLikeItsTwinWithTheCounterInPlacesThroughRebuilds) {
  const Net data = rounds_net();
  const Net places = rounds_places_net();
  for (const bool inclusion : {false, true}) {
    // With 1 a rebuild follows a split at once, and the other values space rebuilds out
    // differently. The two nets must agree under each setting.
    for (const std::uint32_t rebuild_splits : {40000u, 1u, 7u}) {
      DataStrongRun d(data, inclusion);
      StrongRun p(places, inclusion);
      d.refine.rebuild_splits = p.refine.rebuild_splits = rebuild_splits;
      std::int64_t states = 0, edges = 0, twin_states = 0, twin_edges = 0;
      const std::string lines = d.run(data, states, edges);
      // Equal lines mean that both runs took the same numbers of loops, splits and checks at each
      // report, which is stronger than equal totals. p.run is called inside the assertion and
      // fills the twin counts that the next two lines use.
      EXPECT_EQ(lines, p.run(places, twin_states, twin_edges)) << inclusion << " " << rebuild_splits;
      EXPECT_EQ(states, twin_states) << inclusion << " " << rebuild_splits;
      EXPECT_EQ(edges, twin_edges) << inclusion << " " << rebuild_splits;
      EXPECT_TRUE(d.store.isavl());
    }
  }
}

}  // namespace
}  // namespace vesk::refinement
