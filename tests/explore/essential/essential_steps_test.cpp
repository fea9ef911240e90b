/*
 * Checks the two ways of letting time pass in a net with integer clocks: moves that pair a
 * transition with a delay (D), and steps that either wait or fire (F). Small nets are built by
 * hand, essential_moves lists what a state can do, and essential_successor turns one choice into
 * the next marking, enabled transitions and clocks. Clocks are matched to enabled transitions by
 * position, so the two lists must have the same length and order. Further cases add priorities, a
 * token bound and a data module whose word travels with the state.
 */
#include "explore/essential/essential_steps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "explore/classes/class_net_fixture.hpp"
#include "net/net.hpp"

namespace vesk::essential {
namespace {

using classes::testing::class_net;
using classes::testing::interval;
using classes::testing::timed_net;
using Moves = std::vector<EssentialMove>;
using Steps = std::vector<EssentialStep>;
using List = std::vector<std::int32_t>;

// An n x n relation with the given (row, column) entries.
TransitionRelation relation(std::size_t n,
                            std::initializer_list<std::pair<std::size_t, std::size_t>> entries) {
  // An entry (row, column) means that the column's transition holds back the row's: {0, 1} lets t1
  // withhold t0. Both the priority and the disabling relation are read this way round.
  TransitionRelation r(n, RelationRow(n, 0));
  for (const auto& [row, column] : entries) r[row][column] = 1;
  return r;
}

// The element type of the output list selects the form of essential_moves, here pairs of
// transition and delay. The view takes the clocks before the enabled transitions, the reverse of
// this helper's parameters, and the marking is left empty.
Moves d_moves(const Net& net, const List& enabled, const List& clocks, MoveSettings settings = {}) {
  MoveScratch scratch;
  Moves out;
  essential_moves(net, TimedView{clocks, enabled, {}}, settings, scratch, out);
  return out;
}

// The same call with a list of steps as output, which selects the F form.
Steps f_steps(const Net& net, const List& enabled, const List& clocks, MoveSettings settings = {}) {
  MoveScratch scratch;
  Steps out;
  essential_moves(net, TimedView{clocks, enabled, {}}, settings, scratch, out);
  return out;
}

// A transition's earliest delay is its lower bound minus its clock, but at least 0. The deadline
// is the least upper bound minus clock over all enabled transitions, or the largest earliest delay
// when none has an upper bound. For [2,5] at 1 beside [0,3] at 0, t0 may fire from 1 and t1 from
// 0, both up to min(4, 3) = 3. Moves are expected by transition, then by delay.
TEST(EssentialMovesD, DelaysRunFromEachEarliestDelayToTheDeadline) {
  struct Case {
    const char* name;
    std::vector<TimeInterval> intervals;
    List clocks;
    Moves moves;
  };
  const std::vector<Case> cases = {
      {"nothing enabled", {}, {}, {}},
      {"[2,5] at 1 beside [0,3] at 0: deadline min(4, 3)",
       {interval(2, 5), interval(0, 3)},
       {1, 0},
       {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"no upper bound: up to the largest earliest delay",
       {interval(1, -1), interval(3, -1)},
       {0, 0},
       {{0, 1}, {0, 2}, {0, 3}, {1, 3}}},
      {"an earliest delay past the deadline gives no move",
       {interval(5, 6), interval(0, 2)},
       {0, 0},
       {{1, 0}, {1, 1}, {1, 2}}},
      {"a clock past the lower bound: earliest delay 0", {interval(1, 4)}, {3}, {{0, 0}, {0, 1}}},
      {"a transition at its upper bound fires at once",
       {interval(0, 2), interval(0, 9)},
       {2, 0},
       {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    const Net net = timed_net(c.intervals);
    List enabled;
    // Every transition is enabled in index order, so clocks[t] belongs to transition t.
    for (std::size_t t = 0; t < c.intervals.size(); ++t) enabled.push_back(static_cast<std::int32_t>(t));
    EXPECT_EQ(d_moves(net, enabled, c.clocks), c.moves) << c.name;
  }
}

TEST(EssentialMovesD, PriorityWithholdsMovesOfTheSameDelayOnly) {
  // t0 [0,2] and t1 [1,3]: moves (t0, 0..2), (t1, 1..2).
  Net net = timed_net({interval(0, 2), interval(1, 3)});
  // The first flag turns the withholding on, the second also brings in the disabling relation, and
  // the third asks for unit delays in the F form.
  const MoveSettings on{true, false, false};
  EXPECT_EQ(d_moves(net, {0, 1}, {0, 0}, on), (Moves{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}}))
      << "rows of length 0: no relation at all";
  net.priority_relation = relation(2, {{0, 1}});  // t1 withholds t0
  // t1 can fire after 1 or 2, so t0 loses those delays and keeps 0, where t1 is not yet firable.
  EXPECT_EQ(d_moves(net, {0, 1}, {0, 0}, on), (Moves{{0, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(d_moves(net, {0, 1}, {0, 0}), (Moves{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}}))
      << "a net without priorities filters nothing";
  // The priority relation is emptied so that a move can only vanish through the disabling
  // relation.
  net.priority_relation = relation(2, {});
  net.disabling_relation = relation(2, {{1, 0}});  // t0 disables t1
  EXPECT_EQ(d_moves(net, {0, 1}, {0, 0}, on), (Moves{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}}))
      << "the \"-o \" relation counts only under IPTPN";
  // t0 can fire after 0, 1 and 2, which covers both delays of t1, so no move of t1 is left.
  EXPECT_EQ(d_moves(net, {0, 1}, {0, 0}, MoveSettings{true, true, false}), (Moves{{0, 0}, {0, 1}, {0, 2}}));
}

// A negative item waits that many units and any other item fires that transition. While the least
// earliest delay is above 0, the only item is a wait, of the full delay or of one unit. Once it is
// 0, a unit wait comes first if the deadline still allows one, followed by the transitions that
// can fire now. For [2,5] at 5 the deadline is 0, so there is no wait.
TEST(EssentialMovesF, StepItems) {
  struct Case {
    const char* name;
    std::vector<TimeInterval> intervals;
    List clocks;
    bool unit_delays;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"nothing enabled, -F", {}, {}, false, {}},
      {"nothing enabled, -F1", {}, {}, true, {}},
      {"[3,5] at 0: one jump of 3", {interval(3, 5)}, {0}, false, {-3}},
      {"[3,5] at 0 under -F1: one unit", {interval(3, 5)}, {0}, true, {-1}},
      {"[3,5] at 3: a unit delay, then the transition", {interval(3, 5)}, {3}, false, {-1, 0}},
      {"[0,0]: no delay", {interval(0, 0)}, {0}, false, {0}},
      {"[2,5] at 5: at its upper bound", {interval(2, 5), interval(0, -1)}, {5, 0}, false, {0, 1}},
      {"the least earliest delay decides", {interval(4, 6), interval(2, 9)}, {0, 0}, false, {-2}},
      {"unbounded and firable: a delay, then every transition",
       {interval(0, -1), interval(1, -1)},
       {0, 1},
       false,
       {-1, 0, 1}},
  };
  for (const Case& c : cases) {
    const Net net = timed_net(c.intervals);
    List enabled;
    for (std::size_t t = 0; t < c.intervals.size(); ++t) enabled.push_back(static_cast<std::int32_t>(t));
    EXPECT_EQ(f_steps(net, enabled, c.clocks, MoveSettings{false, false, c.unit_delays}), c.steps) << c.name;
  }
}

TEST(EssentialMovesF, WindowAndImmediateTransitions) {
  const Net net = timed_net({interval(2, 5), interval(0, 3), interval(1, -1)});
  StepWindow w;
  // Here the enabled transitions come before the clocks, unlike in TimedView. The earliest delays
  // are 2 - 2 = 0, 0 and 1 - 0 = 1, and the deadline is min(5 - 2, 3 - 1) = 2; t2 has no upper
  // bound and does not count.
  step_window(List{0, 1, 2}, List{2, 1, 0}, net, w);
  EXPECT_EQ(w.entries, (std::vector<WindowEntry>{{0, 0}, {1, 0}, {2, 1}}));
  EXPECT_EQ(w.a, 0);
  EXPECT_EQ(w.b, std::optional<std::int32_t>(2));
  List immediate;
  immediate_transitions(w, immediate);
  EXPECT_EQ(immediate, (List{0, 1}));
  // The window is reused on purpose: the deadline of 2 from the call before must not survive.
  step_window(List{2}, List{0}, net, w);
  EXPECT_EQ(w.a, 1);
  EXPECT_FALSE(w.b.has_value());
}

TEST(EssentialMovesF, PriorityAmongTransitionsThatFireNow) {
  Net net = timed_net({interval(0, 4), interval(0, 4)});
  const MoveSettings on{true, false, false};
  EXPECT_EQ(f_steps(net, {0, 1}, {0, 0}, on), (Steps{-1, 0, 1}));
  // Only firings are withheld; the wait of one unit stays in the list.
  net.priority_relation = relation(2, {{1, 0}});  // t0 withholds t1
  EXPECT_EQ(f_steps(net, {0, 1}, {0, 0}, on), (Steps{-1, 0}));
  EXPECT_EQ(f_steps(net, {0, 1}, {0, 0}), (Steps{-1, 0, 1}));
  net.priority_relation = relation(2, {});
  net.disabling_relation = relation(2, {{1, 0}});
  EXPECT_EQ(f_steps(net, {0, 1}, {0, 0}, on), (Steps{-1, 0, 1}));
  EXPECT_EQ(f_steps(net, {0, 1}, {0, 0}, MoveSettings{true, true, false}), (Steps{-1, 0}));
}

// p0 feeds t0 [0,3] (back to p0: it stays enabled), t1 [2,w[ tests p0, t2
// [1,4] takes p1 and fills p2, t3 [0,5] needs p2.
Net successor_net() {
  // In each condition the second number is what the firing takes and the third what it needs. t0
  // takes the token of p0 and returns it, so its effect is empty and only the condition shows that
  // p0 is empty for a moment.
  return class_net(3, {{0, 1}, {1, 1}},
                   {{{{0, 1, 1, 0}}, {}, interval(0, 3)},
                    {{{0, 0, 1, 0}}, {}, interval(2, -1)},
                    {{{1, 1, 1, 0}}, {{1, -1}, {2, 1}}, interval(1, 4)},
                    {{{2, 1, 1, 0}}, {{2, -1}}, interval(0, 5)}});
}

// Owns copies of the results, because the scratch they are read from ends with the call to fire.
struct Successor {
  SparseMarking marking;
  List enabled;
  List clocks;
};

// Accepts a move or a step, which selects the form of essential_successor. A bound of 0 sets no
// limit on tokens, and a returned place would mean that the bound was exceeded.
Successor fire(const Net& net, const List& enabled, const List& clocks, SparseMarkingView m, auto move,
               TokenCount bound = 0) {
  MarkingWorkspace workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
  SuccessorScratch scratch;
  const SuccessorSettings settings{{}, bound};
  const auto place =
      essential_successor(net, TimedView{clocks, enabled, m}, move, settings, workspace, scratch);
  EXPECT_FALSE(place.has_value());
  return {scratch.marking, scratch.enabled, scratch.clocks};
}

TEST(EssentialSuccessor, ClocksOfTheSuccessor) {
  const Net net = successor_net();
  const SparseMarking m{{0, 1}, {1, 1}};
  const List enabled{0, 1, 2};
  {
    SCOPED_TRACE("-D: t2 after 3; t0 is persistent, t1 caps at its lower bound, t3 is new");
    // t0 goes from 0 to 3. t1 would reach 1 + 3 = 4 but stops at 2: with no upper bound, it
    // behaves the same at every clock from its lower bound on.
    const Successor s = fire(net, enabled, List{0, 1, 0}, m, EssentialMove{2, 3});
    EXPECT_EQ(s.marking, (SparseMarking{{0, 1}, {2, 1}}));
    EXPECT_EQ(s.enabled, (List{0, 1, 3}));
    EXPECT_EQ(s.clocks, (List{3, 2, 0}));
  }
  {
    SCOPED_TRACE(
        "-D: t0 restarts although it stays enabled, and so does t1, whose test"
        " arc loses p0 while t0 fires");
    // Only t2 keeps its clock, which runs from 1 to 1 + 2 = 3.
    const Successor s = fire(net, enabled, List{1, 1, 1}, m, EssentialMove{0, 2});
    EXPECT_EQ(s.enabled, enabled);
    EXPECT_EQ(s.clocks, (List{0, 0, 3}));
  }
  {
    SCOPED_TRACE("-F: a firing step lets no time pass");
    const Successor s = fire(net, enabled, List{2, 2, 4}, m, EssentialStep{2});
    EXPECT_EQ(s.enabled, (List{0, 1, 3}));
    EXPECT_EQ(s.clocks, (List{2, 2, 0}));
  }
  {
    SCOPED_TRACE("-F: a delay step keeps marking and transitions, capping unbounded clocks");
    const Successor s = fire(net, enabled, List{0, 1, 0}, m, EssentialStep{-3});
    EXPECT_EQ(s.marking, m);
    EXPECT_EQ(s.enabled, enabled);
    EXPECT_EQ(s.clocks, (List{3, 2, 3}));
  }
}

TEST(EssentialSuccessor, MarkingBoundOverflowNamesThePlace) {
  // t0 [1,1] puts a token in p1 each time.
  const Net net = class_net(2, {{0, 1}, {1, 2}}, {{{{0, 1, 1, 0}}, {{1, 1}}, interval(1, 1)}});
  MarkingWorkspace workspace = make_marking_workspace(2);
  SuccessorScratch scratch;
  const SparseMarking m{{0, 1}, {1, 2}};
  // p1 already holds 2 tokens, and one more exceeds the bound of 2. The delay of 1 brings the
  // clock into [1,1].
  const auto place = essential_successor(net, TimedView{List{0}, List{0}, m}, EssentialMove{0, 1},
                                         SuccessorSettings{{}, 2}, workspace, scratch);
  EXPECT_EQ(place, std::optional<PlaceIndex>(1));
}

// A module on successor_net: t2 adds 1 to the word, t3's guard refuses odd
// words, t1 and t2 depend on each other. Actions are counted.
int action_calls = 0;
DataWord add_one(DataWord w) {
  ++action_calls;
  return w + 1;
}
std::int32_t even(DataWord w) { return w % 2 == 0; }
// 0 marks a dependent pair. The test is symmetric, so the order of the arguments does not matter.
std::int32_t independent_unless_t1_t2(std::int32_t a, std::int32_t b) {
  return (a == 1 && b == 2) || (a == 2 && b == 1) ? 0 : 1;
}

// The lists are indexed by transition, and a null entry means no guard or no action.
DataModuleBinding successor_module() {
  DataModuleBinding m;
  m.guards = {nullptr, nullptr, nullptr, even};
  m.actions = {nullptr, nullptr, add_one, nullptr};
  m.independence = independent_unless_t1_t2;
  m.module_index = {0, 1, 2, 3};
  return m;
}

TEST(EssentialSuccessor, DataStates) {
  const Net net = successor_net();
  const DataModuleBinding module = successor_module();
  const SparseMarking m{{0, 1}, {1, 1}};
  const List enabled{0, 1, 2};
  const List clocks{0, 1, 0};
  MarkingWorkspace workspace = make_marking_workspace(3);
  SuccessorScratch scratch;
  SuccessorSettings settings;
  settings.module = &module;
  // The counter is global, so it is reset before the calls it is compared with.
  action_calls = 0;
  // From a stored state (7), so that the second delay reuses the firing.
  const TimedView state{clocks, enabled, m, 7, 4};
  for (const std::int32_t d : {3, 2}) {
    SCOPED_TRACE(d);
    EXPECT_FALSE(essential_successor(net, state, EssentialMove{2, d}, settings, workspace, scratch));
    EXPECT_EQ(scratch.data, 5u);
    EXPECT_EQ(scratch.enabled, (List{0, 1})) << "t3's guard refuses the new word";
    EXPECT_EQ(scratch.clocks, (List{d, 0})) << "t1 depends on t2: its clock restarts";
  }
  EXPECT_EQ(action_calls, 2) << "once per firing";
  EXPECT_FALSE(essential_successor(net, state, EssentialStep{-1}, settings, workspace, scratch));
  EXPECT_EQ(scratch.data, 4u) << "a delay keeps the word";
  EXPECT_FALSE(essential_successor(net, state, EssentialStep{0}, settings, workspace, scratch));
  EXPECT_EQ(scratch.data, 4u) << "no action: the word stays";
  EXPECT_EQ(action_calls, 2);
  // p2 already holds a token, so firing t2 would make 2 against a bound of 1. The unchanged
  // counter below shows that the bound is checked before the action runs.
  settings.marking_bound = 1;
  const SparseMarking filled{{0, 1}, {1, 1}, {2, 1}};
  const TimedView full{clocks, enabled, filled, no_state, 4};
  EXPECT_EQ(essential_successor(net, full, EssentialMove{2, 1}, settings, workspace, scratch),
            std::optional<PlaceIndex>(2));
  EXPECT_EQ(action_calls, 2) << "a firing past -b never reaches the module";
}

TEST(ClockOrigins, PersistentPositionsAndNewcomers) {
  std::vector<std::optional<std::int32_t>> out;
  // The arguments are the new enabled transitions, those that persist, and where each of these
  // stood before. Transition 3 takes its clock from old position 0 and 7 from position 2, while 1
  // and 4 have no origin.
  clock_origins(List{1, 3, 4, 7}, List{3, 7}, List{0, 2}, out);
  EXPECT_EQ(out, (std::vector<std::optional<std::int32_t>>{std::nullopt, 0, std::nullopt, 2}));
}

}  // namespace
}  // namespace vesk::essential
