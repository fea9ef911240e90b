/*
 * Checks how covering steps are chosen and how a state graph is built by firing them. The rule
 * table goes through steps_of, which compares the steps of small hand-written clusters exactly,
 * order included. The graph tests wrap a ToyNet in a StepNet of callbacks, pass it with a
 * component table to build_covering_step_graph, then read the outcome, the counts and the stored
 * edges. The last two tests fill a StepStore by hand, one to print it and one to probe its keys.
 * Entries are numbered as they are inserted, so literal entry numbers depend on the order of
 * exploration.
 */
#include <gtest/gtest.h>

#include "explore/steps/covering_steps.hpp"

using namespace vesk::steps;
using vesk::persistent::TransitionComponents;

namespace {

using Steps = std::vector<std::vector<uint32_t>>;

// The clusters must split the transitions 0 to n-1 among them, since n is just the sum of their
// sizes: {{1, 0}, {2}, {3}} gives 4. Scratch and output are built afresh for each call, so no case
// depends on the one before.
Steps steps_of(const std::vector<std::vector<uint32_t>>& components, std::vector<uint32_t> enabled,
               StepRule rule, std::vector<uint32_t> observed = {}) {
  uint32_t n = 0;
  for (const auto& c : components) n += static_cast<uint32_t>(c.size());
  const TransitionComponents table = TransitionComponents::from_lists(n, components);
  std::vector<uint8_t> observable(n, 0);
  // Observed ids index the flags directly and must be below n.
  for (uint32_t t : observed) observable[t] = 1;
  CoveringStepScratch scratch(n);
  StepList out;
  compute_covering_steps(observable, table, enabled, rule, scratch, out);
  return out.to_vectors();
}

}  // namespace

TEST(CoveringSteps, RulesTable) {
  struct Case {
    const char* name;
    // The order inside a cluster matters: with {1, 0}, the step holding 1 is expected before the
    // one holding 0.
    std::vector<std::vector<uint32_t>> components;
    std::vector<uint32_t> enabled;
    StepRule rule;
    std::vector<uint32_t> observed;
    Steps expected;
  };
  const std::vector<std::vector<uint32_t>> three = {{1, 0}, {2}, {3}};
  const std::vector<std::vector<uint32_t>> five = {{1, 0}, {2}, {4, 3}};
  const std::vector<std::vector<uint32_t>> partial = {{2, 1, 0}, {4, 3}};
  // With all of three enabled, -V takes one transition from each cluster, 2 * 1 * 1 = 2 steps,
  // while -Q keeps to the one-transition clusters and gives the single step {2, 3}. A cluster that
  // is only partly enabled stays out of the product: with 0 and 1 of {2, 1, 0} enabled, -V makes
  // each a step of its own and -Qp leaves them out.
  const std::vector<Case> cases = {
      {"nothing enabled", three, {}, StepRule::V, {}, {}},
      {"only partial components", partial, {1, 3}, StepRule::V, {}, {{3}, {1}}},
      {"only partial components, -Qb", partial, {1, 3}, StepRule::Qb, {}, {{3}, {1}}},
      {"-V", three, {0, 1, 2, 3}, StepRule::V, {}, {{1, 2, 3}, {0, 2, 3}}},
      {"-Vq", three, {0, 1, 2, 3}, StepRule::Vq, {}, {{1, 2, 3}, {0, 2, 3}}},
      {"-Qp", three, {0, 1, 2, 3}, StepRule::Qp, {}, {{1, 2, 3}, {0, 2, 3}}},
      {"-Q", three, {0, 1, 2, 3}, StepRule::Q, {}, {{2, 3}}},
      {"-Qb", three, {0, 1, 2, 3}, StepRule::Qb, {}, {{2, 3}}},
      {"-Qc", three, {0, 1, 2, 3}, StepRule::Qc, {}, {{1}, {0}}},
      {"-Qz", three, {0, 1, 2, 3}, StepRule::Qz, {}, {{3, 2, 1}, {3, 2, 0}}},
      {"-V with solo transitions", {{2, 1, 0}, {3}}, {0, 1, 3}, StepRule::V, {}, {{1}, {0}, {3}}},
      {"-Qp drops solo transitions", {{2, 1, 0}, {3}}, {0, 1, 3}, StepRule::Qp, {}, {{3}}},
      {"-Vl without observables",
       five,
       {0, 1, 2, 3, 4},
       StepRule::Vl,
       {},
       {{1, 2, 4}, {1, 2, 3}, {0, 2, 4}, {0, 2, 3}}},
      {"-Vf without observables",
       five,
       {0, 1, 2, 3, 4},
       StepRule::Vf,
       {},
       {{1, 2, 4}, {1, 2, 3}, {0, 2, 4}, {0, 2, 3}}},
      {"-Vo without observables",
       five,
       {0, 1, 2, 3, 4},
       StepRule::Vo,
       {},
       {{2}, {1, 2}, {0, 2}, {4, 2}, {3, 2}}},
      {"-Vl", {{1, 0}, {2}}, {0, 1, 2}, StepRule::Vl, {2}, {{2}}},
      {"-Vf", {{1, 0}, {2}}, {0, 1, 2}, StepRule::Vf, {2}, {{2}, {1}, {0}}},
      {"-Vo", {{1, 0}, {2}}, {0, 1, 2}, StepRule::Vo, {0}, {{2}, {1, 2}, {0, 2}}},
      // Every one-transition cluster observable: no empty step is produced.
      {"-Vo empty rest", {{1, 0}, {2}}, {0, 1, 2}, StepRule::Vo, {2}, {{2}, {1}, {0}}},
      {"-Qz without big clusters", {{0}, {1}}, {0, 1}, StepRule::Qz, {}, {{0, 1}}},
      {"-Qc without big clusters", {{0}, {1}}, {0, 1}, StepRule::Qc, {}, {{0, 1}}},
      {"-Q without small clusters",
       {{1, 0}, {3, 2}},
       {0, 1, 2, 3},
       StepRule::Q,
       {},
       {{3, 1}, {3, 0}, {2, 1}, {2, 0}}},
      {"-Qb picks the last smallest",
       {{1, 0}, {3, 2}, {6, 5, 4}},
       {0, 1, 2, 3, 4, 5, 6},
       StepRule::Qb,
       {},
       {{1}, {0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(steps_of(c.components, c.enabled, c.rule, c.observed), c.expected) << c.name;
  }
}

// A number without a rule gives an empty optional, not a default rule, be it in a gap (1) or past
// the last one tried (11).
TEST(CoveringSteps, VariantNumbers) {
  EXPECT_EQ(step_rule_of(0), StepRule::V);
  EXPECT_EQ(step_rule_of(3), StepRule::Q);
  EXPECT_EQ(step_rule_of(10), StepRule::Vq);
  EXPECT_FALSE(step_rule_of(1).has_value());
  EXPECT_FALSE(step_rule_of(11).has_value());
}

#include "explore/steps/step_graph.hpp"

namespace {

using vesk::MarkingCell;
using vesk::OutcomeKind;
using vesk::SparseMarking;
using vesk::SparseMarkingView;

// A little place/transition net: per transition its input and output weights.
struct ToyNet {
  // Both are indexed by transition and need the same length, as the transition count comes from
  // pre alone. An effect cell holds the net change, negative for tokens taken.
  std::vector<SparseMarking> pre, effect;
  SparseMarking initial;

  // The callbacks hold a pointer to this net and the effects are views into its vectors, so the
  // net must outlive the StepNet. Calling view() on a temporary would leave them dangling.
  StepNet view() const {
    StepNet n;
    n.transition_count = static_cast<uint32_t>(pre.size());
    n.initial = initial;
    n.effect = [this](uint32_t t) { return SparseMarkingView(effect[t]); };
    n.enabled = [this](SparseMarkingView m, std::vector<vesk::TransitionIndex>& out) {
      out.clear();
      for (uint32_t t = 0; t < pre.size(); ++t) {
        bool ok = true;
        for (const MarkingCell& c : pre[t]) {
          auto it =
              std::find_if(m.begin(), m.end(), [&](const MarkingCell& x) { return x.place == c.place; });
          // A place without a cell holds no tokens, so a needed place that is not found disables
          // the transition. With an empty pre the loop body never runs and the transition is
          // enabled in every marking, which the growing nets below rely on.
          if (it == m.end() || it->count < c.count) ok = false;
        }
        if (ok) out.push_back(static_cast<vesk::TransitionIndex>(t));
      }
      return vesk::EnablingOutcome{};
    };
    return n;
  }
};

// t0: p0 -> p1 and t1: p2 -> p3, independent; t2: p1 + p3 -> p0 + p2.
ToyNet cycle_net() {
  return {{{{0, 1}}, {{2, 1}}, {{1, 1}, {3, 1}}},
          {{{0, -1}, {1, 1}}, {{2, -1}, {3, 1}}, {{0, 1}, {1, -1}, {2, 1}, {3, -1}}},
          {{0, 1}, {2, 1}}};
}

const TransitionComponents cycle_components = TransitionComponents::from_lists(3, {{0}, {1}, {2}});

// Copies the steps out in the order of the entry's edges, so that a whole edge list can be
// compared at once.
std::vector<std::vector<uint32_t>> edge_steps(const StepGraph& g, EntryRef e) {
  std::vector<std::vector<uint32_t>> out;
  for (const StepEdge& edge : g.store.edges(e)) {
    const auto s = g.store.step(edge);
    out.emplace_back(s.begin(), s.end());
  }
  return out;
}

}  // namespace

TEST(CoveringStepGraph, StepsFireTogetherAndCloseACycle) {
  const ToyNet net = cycle_net();
  const StepNet view = net.view();
  for (const bool depth_first : {false, true}) {
    StepSettings settings;
    settings.depth_first = depth_first;
    StepGraph g = build_covering_step_graph(view, cycle_components, settings);
    ASSERT_TRUE(g.outcome.is_completed());
    // Fired one at a time, t0 and t1 would also pass through p1 + p2 and p0 + p3, making 4 states.
    // As one step they lead straight to p1 + p3, and t2 closes the cycle. A step counts as one
    // transition however many it fires, hence 2 and not 3.
    EXPECT_EQ(g.states, 2);
    EXPECT_EQ(g.transitions, 2);
    EXPECT_EQ(edge_steps(g, 0), (std::vector<std::vector<uint32_t>>{{0, 1}}));
    EXPECT_EQ(g.store.edges(0)[0].target, 1u);
    EXPECT_EQ(g.store.edges(1)[0].target, 0u);
    EXPECT_EQ(g.component_count, 1);
    EXPECT_EQ(g.store.entry(0).component, 0);
    EXPECT_EQ(g.store.entry(1).component, 0);
    // Only steps of several transitions need a summed effect.
    EXPECT_EQ(g.distinct_steps, 1u);
  }
}

TEST(CoveringStepGraph, StoppingTestFindsTheParentCovered) {
  // One place holding a token and one transition adding a token to it.
  const ToyNet net{{{}}, {{{0, 1}}}, {{0, 1}}};
  const StepNet view = net.view();
  const TransitionComponents comps = TransitionComponents::from_lists(1, {{0}});
  StepGraph g = build_covering_step_graph(view, comps, StepSettings{});
  ASSERT_EQ(g.outcome.kind, OutcomeKind::unbounded);
  // State 0 holds 1 token and its successor 2, so the successor is the witness. It is counted but
  // not stored: 2 states against 1 stored entry.
  EXPECT_EQ(g.outcome.later, 1u);
  EXPECT_EQ(g.outcome.earlier, 0u);
  EXPECT_EQ(g.states, 2);
  EXPECT_EQ(g.transitions, 1);
  EXPECT_EQ(g.store.stored_count(), 1u);

  StepSettings limited;
  // With the test off, only the limit ends this run, with 1 to 5 tokens in entries 0 to 4.
  limited.stopping_test = 0;
  limited.state_limit = 5;
  g = build_covering_step_graph(view, comps, limited);
  ASSERT_EQ(g.outcome.kind, OutcomeKind::limit);
  EXPECT_TRUE(g.count_limit_reached);
  EXPECT_EQ(g.states, 5);
  // The states left in the queue got their edges, none of them fired.
  EXPECT_EQ(g.store.edges(4).size(), 1u);
  // The step was computed but not fired, so its edge has no entry to lead to.
  EXPECT_EQ(g.store.edges(4)[0].target, pending_entry);
  EXPECT_EQ(g.component_count, 0);
}

TEST(CoveringStepGraph, MarkingBoundChecksChangedPlacesOnly) {
  // t0 adds a token to p1 while p0 holds the bound's worth.
  const ToyNet net{{{}}, {{{1, 1}}}, {{0, 2}}};
  const StepNet view = net.view();
  const TransitionComponents comps = TransitionComponents::from_lists(1, {{0}});
  StepSettings settings;
  // Left on, the stopping test would end the run as unbounded at the first firing, since p1 at 1
  // covers p1 at 0 with p0 unchanged.
  settings.stopping_test = 0;
  settings.marking_bound = 2;
  StepGraph g = build_covering_step_graph(view, comps, settings);
  ASSERT_EQ(g.outcome.kind, OutcomeKind::pbound_overflow);
  EXPECT_EQ(g.outcome.index, 1u);
  EXPECT_EQ(g.states, 3);  // p1 at 0, 1 and 2 = the bound
}

TEST(CoveringStepGraph, QuasiLivenessStopsOnceEveryTransitionWasEnabled) {
  const ToyNet net = cycle_net();
  const StepNet view = net.view();
  StepSettings settings;
  settings.rule = StepRule::Vq;
  settings.depth_first = true;  // -Vq explores breadth-first all the same
  StepGraph g = build_covering_step_graph(view, cycle_components, settings);
  // t2 is first enabled in the last state expanded: nothing is left to
  // expand, so the exploration completes.
  EXPECT_TRUE(g.outcome.is_completed());

  // Both transitions enabled at once: the second head stops the run.
  const ToyNet both{{{{0, 1}}, {{2, 1}}}, {{{0, -1}, {1, 1}}, {{2, -1}, {3, 1}}}, {{0, 2}, {2, 2}}};
  const StepNet both_view = both.view();
  settings.stopping_test = 0;
  g = build_covering_step_graph(both_view, TransitionComponents::from_lists(2, {{0}, {1}}), settings);
  EXPECT_EQ(g.outcome.kind, OutcomeKind::quasi_live);
  // State 0 already enables both transitions, but the run stops only after the step {0, 1} has
  // made state 1. The third state, with p0 and p2 empty, is never made.
  EXPECT_EQ(g.states, 2);
  EXPECT_EQ(g.transitions, 1);

  // t0 needs a token on p5, which no transition produces, so the run goes on to its end.
  const ToyNet dead{{{{5, 1}}, {{0, 1}}}, {{}, {{0, -1}, {1, 1}}}, {{0, 1}}};
  const StepNet dead_view = dead.view();
  g = build_covering_step_graph(dead_view, TransitionComponents::from_lists(2, {{0}, {1}}), settings);
  EXPECT_TRUE(g.outcome.is_completed());
}

TEST(CoveringStepGraph, ComponentsAreNumberedInCompletionOrder) {
  // p0 -> p1 -> p2: a chain of three states.
  const ToyNet chain{{{{0, 1}}, {{1, 1}}}, {{{0, -1}, {1, 1}}, {{1, -1}, {2, 1}}}, {{0, 1}}};
  const StepNet view = chain.view();
  const TransitionComponents comps = TransitionComponents::from_lists(2, {{0}, {1}});
  for (const bool depth_first : {false, true}) {
    StepSettings settings;
    settings.depth_first = depth_first;
    StepGraph g = build_covering_step_graph(view, comps, settings);
    ASSERT_TRUE(g.outcome.is_completed());
    // Without a cycle each state is a component of its own. One is complete only after those it
    // leads to, so the end of the chain gets 0 and the initial state 2, in either order of
    // exploration.
    EXPECT_EQ(g.component_count, 3);
    EXPECT_EQ(g.store.entry(0).component, 2);
    EXPECT_EQ(g.store.entry(1).component, 1);
    EXPECT_EQ(g.store.entry(2).component, 0);
    settings.liveness = false;
    g = build_covering_step_graph(view, comps, settings);
    EXPECT_EQ(g.store.entry(0).component, -1);
    EXPECT_EQ(g.states, 3);
  }
}

TEST(CoveringStepGraph, DepthFirstStopsAtLimitsAndWitnesses) {
  const ToyNet net{{{}}, {{{0, 1}}}, {{0, 1}}};
  const StepNet view = net.view();
  const TransitionComponents comps = TransitionComponents::from_lists(1, {{0}});
  StepSettings settings;
  settings.depth_first = true;
  StepGraph g = build_covering_step_graph(view, comps, settings);
  ASSERT_EQ(g.outcome.kind, OutcomeKind::unbounded);
  EXPECT_EQ(g.outcome.earlier, 0u);
  EXPECT_EQ(g.outcome.later, 1u);
  settings.stopping_test = 0;
  settings.state_limit = 3;
  for (const bool liveness : {false, true}) {
    settings.liveness = liveness;
    g = build_covering_step_graph(view, comps, settings);
    EXPECT_EQ(g.outcome.kind, OutcomeKind::limit);
    // The states hold 1, 2 and 3 tokens, joined by 2 firings; the step that the limit cuts off is
    // not counted.
    EXPECT_EQ(g.states, 3);
    EXPECT_EQ(g.transitions, 2);
  }
}

#include <sstream>

#include "explore/steps/step_view.hpp"
#include "net/net.hpp"
#include "report/step_listing.hpp"

using vesk::report::transitions_to_label_multiset;
using vesk::report::write_step_marking_line;
using vesk::report::write_step_successor_line;

TEST(CoveringStepOutput, LabelsAndListingLines) {
  vesk::Net net;
  net.transition_names = {"a", "b", "c"};
  net.place_names = {"p", "q"};
  net.transition_labels = {{"x"}, {0, 0, -1}};
  using vesk::report::IndexMultiset;
  const std::vector<uint32_t> step{1, 0, 1};
  // Entries pair a count with an index. Transitions stay in step order, so b a b gives three
  // entries, while as labels all three are x and add up to one entry of 3. c has no label (-1) and
  // adds nothing.
  EXPECT_EQ(transitions_to_label_multiset(net, step, false), (IndexMultiset{{1, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(transitions_to_label_multiset(net, step, true), (IndexMultiset{{3, 0}}));
  EXPECT_TRUE(transitions_to_label_multiset(net, std::vector<uint32_t>{2}, true).empty());

  StepStore store;
  store.insert(SparseMarking{{0, 1}}, no_entry, false);
  store.insert(SparseMarking{{0, 2}, {1, 1}}, 0, false);
  store.insert(SparseMarking{}, 0, false);
  StepList steps;
  steps.push_back(std::vector<uint32_t>{0, 1});
  steps.push_single(2);
  store.set_edges_from(0, steps);
  // The second edge keeps no target and prints as a question mark below.
  store.edges(0)[0].target = 1;
  StepGraphView view(store);
  std::ostringstream text;
  {
    // The buffer goes out of scope before the text is read; reading earlier would rely on all
    // output having already reached the stream.
    vesk::report::TextBuffer out(text);
    write_step_marking_line(net, view, 1, false, out);
    write_step_marking_line(net, view, 2, false, out);
    write_step_successor_line(net, view, 0, false, out);
    write_step_successor_line(net, view, 0, true, out);
    write_step_successor_line(net, view, 1, false, out);
  }
  // A count of 1 is left out, and an empty marking or an entry without edges still gets its line.
  // The step of c has no labels, which leaves just its target.
  EXPECT_EQ(text.str(), "1 : p*2 q\n2 : \n0 -> a b/1, c/?\n0 -> x*2/1, /?\n1 -> \n");
}

TEST(CoveringStepStore, DataStatesAreKeyedByTheirWords) {
  const SparseMarking p{{0, 1}};
  const SparseMarking pp{{0, 2}};
  for (const bool stopping : {false, true}) {
    StepStore store(true);
    EXPECT_EQ(store.insert(p, no_entry, stopping, 5).kind, InsertKind::new_entry);
    // One marking, other words (above and, signed, below): states of their
    // own, never witnesses.
    EXPECT_EQ(store.insert(p, 0, stopping, 9).kind, InsertKind::new_entry);
    const InsertAnswer other = store.insert(p, 0, stopping, static_cast<vesk::DataWord>(-1));
    EXPECT_EQ(other.kind, InsertKind::new_entry);
    EXPECT_EQ(store.data_word(other.entry), static_cast<vesk::DataWord>(-1));
    // The parent differs from that of the first insertion but is not part of the key, so p with
    // word 5 is found again as entry 0.
    const InsertAnswer again = store.insert(p, other.entry, stopping, 5);
    EXPECT_EQ(again.kind, InsertKind::existing);
    EXPECT_EQ(again.entry, 0u);
    // A strictly covering marking is a witness whatever its word.
    const InsertAnswer grown = store.insert(pp, 0, stopping, 7);
    EXPECT_EQ(grown.kind, stopping ? InsertKind::witness : InsertKind::new_entry);
    if (stopping) {
      EXPECT_EQ(grown.covered, 0u);
    }
    // The balance must hold whether the last insertion gave a witness or a new entry.
    EXPECT_TRUE(store.isavl());
  }
}
