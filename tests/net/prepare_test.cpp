/*
 * Runs the step that turns a net under construction into the numbered tables used afterwards.
 * Builder declares nodes and arcs, prepare() or refusal() runs prepare_net on them, and the tests
 * look at the net, the flags and the text written to the error stream. Preparation numbers live
 * nodes by name, merges arcs, adjusts intervals and closes the priority relation, and options can
 * make it forget parts of the net with a warning. The warnings and the mode description are
 * compared word for word, so their order matters.
 */
#include "net/prepare/prepare.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "net/failures.hpp"
#include "net/prepare/arc_tables.hpp"
#include "net/prepare/forgetting.hpp"
#include "net/prepare/relations.hpp"

namespace vesk {
namespace {

// Expected intervals are written with these two helpers, so the tables do not depend on how a
// bound is encoded.
TimeBound closed(std::int32_t v) { return encode_bound(v, false); }
TimeBound open(std::int32_t v) { return encode_bound(v, true); }

// A net under construction built directly, as a reader would.
struct Builder {
  ParsedNet net;
  std::ostringstream sink;

  NetNode& place(std::string_view name, std::int32_t marking = 0) {
    NetNode& p = declare_place(name, net, sink);
    // The marking is added, so declaring a place again with the default 0 leaves its tokens alone.
    place_marking(p) += marking;
    return p;
  }
  NetNode& transition(std::string_view name, TimeInterval interval = {closed_zero, std::nullopt}) {
    NetNode& t = declare_transition(name, net, sink);
    // Unlike the marking, the interval is overwritten: calling transition() again without one puts
    // back [0,w[. Arcs and relations declare the transition directly and leave it alone.
    transition_interval(t) = interval;
    return t;
  }
  void input(std::string_view p, std::string_view t, std::int32_t weight, ArcKind kind = ArcKind::Ordinary) {
    // Missing ends are created here, so a test can start from arcs alone.
    add_input_arc(declare_transition(t, net, sink), ArcSpec{weight, kind}, declare_place(p, net, sink));
  }
  void output(std::string_view t, std::string_view p, std::int32_t weight) {
    add_output_arc(declare_transition(t, net, sink), weight, declare_place(p, net, sink));
  }
  // "pr entry > holder"
  void relation(std::string_view entry, std::string_view holder, RelationKind kind) {
    NetNode& e = declare_transition(entry, net, sink);
    // The relation is stored with the holder and points at the entry. For a priority the holder is
    // the lower transition, which later gives the row of the matrix.
    transition_node(declare_transition(holder, net, sink)).relations.push_back(Relation{kind, &e, {}});
  }
};

struct Prepared {
  Net net;
  NetFlags flags;
  std::string err;
};

// The flags are taken by value so that a test can preset some and read the result. The builder's
// net is changed by the run: its nodes receive their numbers.
Prepared prepare(Builder& b, const PrepareOptions& options = {}, NetFlags flags = {}) {
  std::ostringstream err;
  Net net = prepare_net(b.net, options, flags, err);
  return Prepared{std::move(net), std::move(flags), err.str()};
}

// The error text of a preparation that must fail with Bye.
std::string refusal(Builder& b, const PrepareOptions& options = {}, NetFlags flags = {}) {
  std::ostringstream err;
  // A wrong exception or none fails the test here, and the text is still returned for the
  // comparison.
  EXPECT_THROW(prepare_net(b.net, options, flags, err), Bye);
  return err.str();
}

TEST(PrepareNet, NumbersByNameAndBuildsTheArcTables) {
  Builder b;
  // Declared as b then a, to show that numbers follow the names and not the order of declaration.
  b.transition("b");
  b.transition("a");
  b.place("q", 2);
  b.place("p");
  b.place("{x}", 0);
  b.input("p", "a", 2);
  b.input("p", "a", 3);
  b.input("q", "b", 1);
  b.input("q", "b", 3, ArcKind::Test);
  b.output("b", "q", 3);
  b.input("q", "a", 1);
  b.output("a", "q", 1);
  b.net.name = "n 1";
  const Prepared r = prepare(b);
  const Net& net = r.net;
  EXPECT_EQ(net.transition_names, (std::vector<std::string>{"a", "b"}));
  // Braces that belong to a name are escaped when it is quoted, so the place {x} is written
  // {\{x\}}.
  EXPECT_EQ(net.place_names, (std::vector<std::string>{"p", "q", "{\\{x\\}}"}));
  EXPECT_EQ(find_node(b.net, "b")->status, 1);
  EXPECT_EQ(net.initial_marking, (SparseMarking{{1, 2}}));
  // The two arcs from p add up to 2 + 3 = 5, giving one cell.
  EXPECT_EQ(net.pre[0], (SparseMarking{{0, 5}, {1, 1}}));
  EXPECT_EQ(net.delta[0], (SparseMarking{{0, -5}}));  // the self-loop on q cancels
  EXPECT_EQ(net.pre[1], (SparseMarking{{1, 1}}));
  // The test arc of weight 3 takes no tokens, so b changes q by 3 - 1 = 2.
  EXPECT_EQ(net.delta[1], (SparseMarking{{1, 2}}));
  EXPECT_EQ(net.input_conditions[0], (std::vector<InputCondition>{{0, 5, 5, 0}, {1, 1, 1, 0}}));
  // The fields after the place are the tokens taken, the tokens needed and the inhibitor weight.
  // Ordinary 1 and test 3 merge into taken 1 and needed 3, the larger of the two.
  EXPECT_EQ(net.input_conditions[1], (std::vector<InputCondition>{{1, 1, 3, 0}}));
  EXPECT_TRUE(net.stopwatch_conditions[0].empty());
  EXPECT_EQ(net.net_name, "{n 1}");
  // Without relations the matrices hold one empty row per transition, not rows of zeros, so code
  // that reads them must check for empty rows.
  EXPECT_EQ(net.priority_relation, TransitionRelation(2));
  EXPECT_EQ(net.enabling_relation, TransitionRelation(2));
  EXPECT_EQ(net.transition_labels.indices, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(r.flags.has_inhibitor);
  EXPECT_FALSE(r.flags.has_stopwatch);
  EXPECT_FALSE(r.net.data_module);
  EXPECT_FALSE(r.flags.reading_time.empty());
  EXPECT_EQ(r.flags.reading_time.back(), 's');
}

TEST(PrepareNet, EmptyNetsAndAbsorbedNodes) {
  Builder empty;
  const Prepared e = prepare(empty);
  EXPECT_TRUE(e.net.transition_names.empty());
  EXPECT_TRUE(e.net.place_names.empty());
  EXPECT_TRUE(e.net.intervals.empty());
  EXPECT_TRUE(e.net.delta.empty());
  EXPECT_TRUE(e.net.priority_relation.empty());
  EXPECT_EQ(e.net.net_name, "noname");

  Builder b;
  b.transition("t");
  // Nodes with status -1 get no number and appear in no table, and their status stays -1
  // afterwards.
  b.transition("gone").status = -1;
  b.place("dead").status = -1;
  const Prepared r = prepare(b);
  EXPECT_EQ(r.net.transition_names, (std::vector<std::string>{"t"}));
  EXPECT_TRUE(r.net.place_names.empty());
  EXPECT_EQ(find_node(b.net, "gone")->status, -1);
}

TEST(PrepareNet, InhibitorAndStopwatchArcs) {
  Builder b;
  b.input("p", "t", 4, ArcKind::Inhibitor);
  b.input("p", "t", 2, ArcKind::Inhibitor);
  b.input("q", "t", 2, ArcKind::Stopwatch);
  b.input("q", "t", 1);
  b.input("r", "t", 3, ArcKind::StopwatchInhibitor);
  const Prepared r = prepare(b);
  // Of the inhibitor weights 4 and 2 the smaller is kept, as it is the stricter. Place r has a
  // stopwatch inhibitor and nothing else, so it gets no input condition.
  EXPECT_EQ(r.net.input_conditions[0], (std::vector<InputCondition>{{0, 0, 0, 2}, {1, 1, 1, 0}}));
  // The stopwatch condition on q also carries the ordinary arc: taken 1, needed max(1, 2) = 2.
  EXPECT_EQ(r.net.stopwatch_conditions[0], (std::vector<StopwatchCondition>{{1, 1, 2, 0}, {2, 0, 0, 3}}));
  EXPECT_EQ(r.net.pre[0], (SparseMarking{{1, 1}}));
  EXPECT_TRUE(r.flags.has_inhibitor);
  EXPECT_TRUE(r.flags.has_stopwatch);

  Builder only_stopwatch;
  only_stopwatch.input("p", "t", 1, ArcKind::Stopwatch);
  const Prepared s = prepare(only_stopwatch);
  // A lone stopwatch arc does not affect enabling, so the input conditions stay empty.
  EXPECT_TRUE(s.net.input_conditions[0].empty());
  EXPECT_TRUE(s.flags.has_stopwatch);
  EXPECT_FALSE(s.flags.has_inhibitor);
}

TEST(CombineInputArcs, FieldRules) {
  const MergedInputArcs a{0, 2, 4, 1, 2};
  const MergedInputArcs b{3, 1, 2, 3, 3};
  // The second and fourth fields keep the larger value, the third the smaller nonzero one, and the
  // last adds up to 2 + 3 = 5. In the first, 0 gives way to 3. Swapping the arguments must not
  // matter, or the result would depend on arc order.
  EXPECT_EQ(combine_input_arcs(a, b), (MergedInputArcs{3, 2, 2, 3, 5}));
  EXPECT_EQ(combine_input_arcs(b, a), (MergedInputArcs{3, 2, 2, 3, 5}));
  EXPECT_THROW(combine_input_arcs({0, 0, 0, 0, 2147483647}, {0, 0, 0, 0, 1}), WeightOverflow);
}

TEST(PrepareNet, SummedWeightsBeyondTheRangeAreRefused) {
  // Each weight fits by itself; it is the sum, 2147483648, that leaves the int32 range.
  Builder b;
  b.input("p", "t", 2147483647);
  b.input("p", "t", 1);
  EXPECT_EQ(refusal(b), "arc weights too large for transition t\n");
}

TEST(PrepareNet, LabelTablesFollowTheMergeSettings) {
  Builder b;
  b.transition("a").label = "x";
  b.transition("b");
  b.transition("c").label = "x";
  b.place("p").label = "l";
  PrepareOptions merged;
  merged.merge_transition_labels = true;
  const Prepared m = prepare(b, merged);
  // Merged, a and c share string 0 and the unlabelled b has -1 with no string. Unmerged, as in the
  // last check, an unlabelled transition still occupies a "{}" string.
  EXPECT_EQ(m.net.transition_labels, (LabelTable{{"x"}, {0, -1, 0}}));
  EXPECT_EQ(m.net.place_labels, (LabelTable{{"l"}, {0}}));
  Builder c;
  c.transition("a").label = "x";
  c.transition("b");
  EXPECT_EQ(prepare(c).net.transition_labels, (LabelTable{{"x", "{}"}, {0, -1}}));
}

// ---------------------------------------------------------------------------
// Intervals

struct IntervalCase {
  const char* what;
  std::vector<TimeInterval> intervals;
  PrepareOptions options;
  std::vector<TimeInterval> expected;
  std::string err;
  std::string mode_description;
};

TEST(PrepareIntervals, ForgettingScalingAndDiscreteTime) {
  const TimeInterval w{closed_zero, std::nullopt};
  PrepareOptions tc;
  tc.forget_time = true;
  // Both options are set to show which wins: time is forgotten, so the scale has nothing left to
  // multiply.
  PrepareOptions tc_sc = tc;
  tc_sc.scale = 5;
  PrepareOptions sc1;
  sc1.scale = 1;
  PrepareOptions sc3;
  sc3.scale = 3;
  PrepareOptions discrete;
  discrete.discrete_time = true;
  PrepareOptions discrete_sc2 = discrete;
  discrete_sc2.scale = 2;
  PrepareOptions sc10;
  sc10.scale = 10;
  PrepareOptions discrete_sc10 = discrete;
  discrete_sc10.scale = 10;
  const std::string open_warning = "WARNING: dense traces not preserved, some endpoint open\n";
  // Scaling multiplies both ends and keeps them open or closed. Discrete time then replaces an
  // open end by the nearest integer inside: ]2,5[ becomes [3,4]. Scaling has to come first, since
  // ]1,2[ holds no integer but at scale 2 becomes ]2,4[ and then [3,3].
  const IntervalCase cases[] = {
      {"-tc on [0,w[", {w, w}, tc, {w, w}, "", ""},
      {"-tc on ]0,w[",
       {{open(0), std::nullopt}, w},
       tc,
       {w, w},
       "WARNING: time constraints forgotten\n",
       " -tc"},
      {"-tc wins over -sc",
       {{closed(2), closed(3)}},
       tc_sc,
       {w},
       "WARNING: time constraints forgotten\n",
       " -tc"},
      {"-sc 1", {{open(1), closed(4)}}, sc1, {{open(1), closed(4)}}, "", ""},
      {"-sc 3",
       {{closed(2), std::nullopt}, {open(1), closed(4)}},
       sc3,
       {{closed(6), std::nullopt}, {open(3), closed(12)}},
       "",
       ""},
      {"-sc 10",
       {{closed(1), closed(2)}, {open(1), open(2)}},
       sc10,
       {{closed(10), closed(20)}, {open(10), open(20)}},
       "",
       ""},
      {"discrete",
       {{open(2), open(5)}, {open(1), closed(3)}, {open(3), closed(4)}},
       discrete,
       {{closed(3), closed(4)}, {closed(2), closed(3)}, {closed(4), closed(4)}},
       open_warning,
       ""},
      {"discrete unbounded",
       {{open(1), std::nullopt}},
       discrete,
       {{closed(2), std::nullopt}},
       open_warning,
       ""},
      {"discrete closed", {w, {closed(2), closed(3)}}, discrete, {w, {closed(2), closed(3)}}, "", ""},
      {"discrete -sc 2", {{open(1), open(2)}}, discrete_sc2, {{closed(3), closed(3)}}, open_warning, ""},
      {"discrete -sc 10", {{open(1), open(2)}}, discrete_sc10, {{closed(11), closed(19)}}, open_warning, ""},
      {"dense keeps open ends", {{open(1), open(2)}}, {}, {{open(1), open(2)}}, "", ""},
  };
  for (const IntervalCase& c : cases) {
    Builder b;
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
      // Names sort as text, so this numbering matches the table order for up to ten intervals; t10
      // would come before t2.
      b.transition("t" + std::to_string(i), c.intervals[i]);
    }
    const Prepared r = prepare(b, c.options);
    EXPECT_EQ(r.net.intervals, c.expected) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.flags.mode_description, c.mode_description) << c.what;
    // The flag is true in all these cases, bounded intervals included, so it does not tell whether
    // a net has time constraints.
    EXPECT_TRUE(r.flags.untimed) << c.what;
    // The flag drops just when discrete time had to close an end. Dense runs that keep their open
    // ends leave it true.
    EXPECT_EQ(r.flags.no_open_endpoint, c.err != open_warning) << c.what;
  }
}

TEST(PrepareIntervals, RefusesEmptiedAndOverflowingIntervals) {
  PrepareOptions discrete;
  discrete.discrete_time = true;
  Builder empty;
  // Closing ]1,2[ gives a lower end of 2 and an upper end of 1, so nothing remains. The warning is
  // written before the refusal, hence two lines.
  empty.transition("t", {open(1), open(2)});
  EXPECT_EQ(refusal(empty, discrete),
            "WARNING: dense traces not preserved, some endpoint open\n"
            "empty discrete time interval for some transition \n");
  Builder one;
  one.transition("t", {open(3), open(4)});
  EXPECT_EQ(refusal(one, discrete),
            "WARNING: dense traces not preserved, some endpoint open\n"
            "empty discrete time interval for some transition \n");

  PrepareOptions huge;
  huge.scale = 1000000;
  Builder big;
  // 2000 * 1000000 is 2000000000, which still fits int32; the range of a time bound is narrower
  // than that.
  big.transition("t 1", {closed(2000), std::nullopt});
  EXPECT_EQ(refusal(big, huge), "time bound out of range for transition {t 1}\n");
}

// ---------------------------------------------------------------------------
// Relations

TEST(Relations, PriorityRelationIsClosed) {
  Builder b;
  b.relation("a", "b", RelationKind::Priority);  // pr a > b
  b.relation("b", "c", RelationKind::Priority);  // pr b > c
  const Prepared r = prepare(b);
  // Rows are the lower transitions and columns the higher ones. Row c gains column a through b,
  // the pair that closure adds.
  EXPECT_EQ(r.net.priority_relation, (TransitionRelation{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  // Once one relation exists, all three matrices are full size and the unused ones are filled with
  // zeros.
  EXPECT_EQ(r.net.disabling_relation, TransitionRelation(3, RelationRow(3, 0)));
  EXPECT_EQ(r.net.enabling_relation, TransitionRelation(3, RelationRow(3, 0)));
  EXPECT_TRUE(r.flags.has_relations);
  EXPECT_EQ(r.err, "");
}

TEST(Relations, CyclesAreRefusedNamingTheHighestIndex) {
  Builder two;
  two.relation("a", "b", RelationKind::Priority);
  two.relation("b", "a", RelationKind::Priority);
  // After closure both a and b lie above themselves, and the one with the higher index is named.
  EXPECT_EQ(refusal(two), "found cycle involving b in priority relation\n");
  Builder self;
  self.transition("z");
  self.relation("x y", "x y", RelationKind::Priority);
  EXPECT_EQ(refusal(self), "found cycle involving {x y} in priority relation\n");
}

TEST(Relations, DisablingAndEnablingNeedIptpn) {
  Builder both;
  both.relation("a", "b", RelationKind::Enabling);
  both.relation("a", "c", RelationKind::Disabling);
  // Both kinds are present, but one message appears: disabling is checked first and the refusal
  // ends the run.
  EXPECT_EQ(refusal(both), "disabling arcs not allowed in this version, sorry\n");
  Builder enabling;
  enabling.relation("a", "b", RelationKind::Enabling);
  EXPECT_EQ(refusal(enabling), "enabling arcs not allowed in this version, sorry\n");

  PrepareOptions iptpn;
  iptpn.iptpn = true;
  Builder allowed;
  allowed.relation("a", "b", RelationKind::Enabling);
  allowed.relation("b", "a", RelationKind::Disabling);
  const Prepared r = prepare(allowed, iptpn);
  // The holder gives the row and the entry the column, as for priorities: b holds the enabling
  // entry a, so row 1, column 0 is set.
  EXPECT_EQ(r.net.enabling_relation, (TransitionRelation{{0, 0}, {1, 0}}));
  EXPECT_EQ(r.net.disabling_relation, (TransitionRelation{{0, 1}, {0, 0}}));
  EXPECT_EQ(r.net.priority_relation, (TransitionRelation{{0, 0}, {0, 0}}));
}

TEST(Relations, ForgottenUnderPr) {
  PrepareOptions pr;
  pr.forget_priorities = true;
  Builder b;
  b.relation("a", "b", RelationKind::Priority);
  // Disabling and enabling relations are refused without the iptpn option. Here they pass, so
  // forgetting must happen before that check.
  b.relation("a", "c", RelationKind::Disabling);
  b.relation("c", "a", RelationKind::Enabling);
  const Prepared r = prepare(b, pr);
  EXPECT_EQ(r.err, "WARNING: priorities forgotten\n");
  EXPECT_EQ(r.flags.mode_description, " -pr");
  EXPECT_FALSE(r.flags.has_relations);
  for (const auto* relation :
       {&r.net.priority_relation, &r.net.disabling_relation, &r.net.enabling_relation}) {
    // Forgotten relations leave the same empty rows as a net that never had any.
    EXPECT_EQ(*relation, TransitionRelation(3));
  }
  Builder none;
  // With no relation to forget, the option gives no warning and leaves the mode description alone.
  none.transition("t");
  const Prepared quiet = prepare(none, pr);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.flags.mode_description, "");
}

TEST(Relations, ClosureMatchesPathsOnALongChain) {
  RelationMatrix m(70);
  for (std::size_t i = 0; i + 1 < 70; ++i) m.set(i + 1, i);  // i over i+1
  close_priority_relation(m);
  // This pair follows from chaining all 69 direct ones, so a closure that stops after a few rounds
  // would miss it.
  EXPECT_TRUE(m.get(69, 0));
  EXPECT_FALSE(m.get(0, 69));
  EXPECT_FALSE(find_priority_cycle(m).has_value());
  // One more pair turns the chain into a ring. Every index is then on a cycle, and the highest,
  // 69, is reported.
  m.set(0, 69);
  close_priority_relation(m);
  EXPECT_EQ(find_priority_cycle(m), std::optional<std::size_t>(69));
}

// ---------------------------------------------------------------------------
// Forgetting options

TEST(Forgetting, StripInhibitorConditions) {
  // The inhibitor weight is cleared, and a condition left with nothing else is dropped: place 1
  // goes and place 0 stays as {0, 1, 1, 0}.
  const std::vector<InputCondition> input{{0, 1, 1, 2}, {1, 0, 0, 3}, {2, 2, 2, 0}};
  EXPECT_EQ(strip_inhibitor_conditions(input), (std::vector<InputCondition>{{0, 1, 1, 0}, {2, 2, 2, 0}}));
  const std::vector<StopwatchCondition> stopwatch{{0, 0, 0, 2}, {1, 1, 2, 4}};
  EXPECT_EQ(strip_inhibitor_conditions(stopwatch), (std::vector<StopwatchCondition>{{1, 1, 2, 0}}));
}

TEST(Forgetting, InhibitorsAndStopwatchesWithTheirWarnings) {
  PrepareOptions both;
  both.forget_inhibitors = true;
  both.forget_stopwatches = true;
  Builder b;
  b.input("p", "t", 1);
  b.input("p", "t", 2, ArcKind::Inhibitor);
  b.input("q", "t", 1, ArcKind::Inhibitor);
  // This arc is both a stopwatch and an inhibitor, and with both options set it leaves no
  // condition behind.
  b.input("r", "t", 1, ArcKind::StopwatchInhibitor);
  b.input("s", "t", 2, ArcKind::Stopwatch);
  const Prepared r = prepare(b, both);
  EXPECT_EQ(r.err, "WARNING: inhibitor arcs forgotten\nWARNING: stopwatch arcs forgotten\n");
  EXPECT_EQ(r.flags.mode_description, " -inh -sw");
  EXPECT_EQ(r.net.input_conditions[0], (std::vector<InputCondition>{{0, 1, 1, 0}}));
  EXPECT_TRUE(r.net.stopwatch_conditions[0].empty());
  EXPECT_FALSE(r.flags.has_inhibitor);
  EXPECT_FALSE(r.flags.has_stopwatch);

  Builder plain;
  plain.input("p", "t", 1);
  const Prepared quiet = prepare(plain, both);
  // The options warn about what they removed, so a net without such arcs stays quiet.
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.net.input_conditions[0], (std::vector<InputCondition>{{0, 1, 1, 0}}));

  // -fsw raised the stopwatch flag before the stage: -sw still forgets it.
  PrepareOptions sw;
  sw.forget_stopwatches = true;
  NetFlags fsw;
  fsw.has_stopwatch = true;
  Builder again;
  again.transition("t");
  const Prepared forced = prepare(again, sw, fsw);
  EXPECT_EQ(forced.err, "WARNING: stopwatch arcs forgotten\n");
  EXPECT_FALSE(forced.flags.has_stopwatch);
}

TEST(Forgetting, DataStepNameSuffixAndDenseTraceWarning) {
  PrepareOptions dt;
  dt.forget_data = true;
  dt.scale = 10;
  Builder plain;
  plain.net.name = "n";
  // The data option does nothing here, because no flag says the input carries data. The scale is
  // still appended to the net name, giving n_10.
  const Prepared untouched = prepare(plain, dt);
  EXPECT_EQ(untouched.err, "");
  EXPECT_EQ(untouched.net.net_name, "n_10");

  NetFlags tts;
  tts.tts_input = true;
  Builder data;
  const Prepared forgotten = prepare(data, dt, tts);
  EXPECT_EQ(forgotten.err, "WARNING: data processing forgotten\n");
  EXPECT_EQ(forgotten.flags.mode_description, " -dt");
  EXPECT_FALSE(forgotten.flags.tts_input);
  EXPECT_EQ(forgotten.net.net_name, "noname_10");

  PrepareOptions load;
  load.input_file_name = "dir/model.tts";
  std::string asked;
  // The loader stands in for a real module: it records the file name it is given and binds one
  // observable. The captured string must outlive the call to prepare().
  load.load_data_module = [&](const std::string& name, std::span<const std::string>) {
    asked = name;
    auto binding = std::make_shared<DataModuleBinding>();
    binding->observable_names = {"x"};
    return std::shared_ptr<const DataModuleBinding>(binding);
  };
  Builder loaded;
  const Prepared bound = prepare(loaded, load, tts);
  EXPECT_EQ(asked, "dir/model.tts");
  ASSERT_TRUE(bound.net.data_module);
  EXPECT_EQ(bound.net.data_module->observable_names, (std::vector<std::string>{"x"}));
  EXPECT_TRUE(bound.flags.tts_input);

  PrepareOptions f1;
  f1.discrete_time = true;
  Builder prio;
  prio.relation("a", "b", RelationKind::Priority);
  // Discrete time warns about remaining priorities. When they are forgotten in the same run, that
  // happens first and this warning does not appear.
  EXPECT_EQ(prepare(prio, f1).err, "WARNING: dense traces not preserved, some priorities\n");
  PrepareOptions f1_pr = f1;
  f1_pr.forget_priorities = true;
  Builder prio2;
  prio2.relation("a", "b", RelationKind::Priority);
  EXPECT_EQ(prepare(prio2, f1_pr).err, "WARNING: priorities forgotten\n");
}

// A ring of 10,000 transitions, one of them testing 3,000 places: every
// node and arc comes through preparation (its time is measured by make bench).
TEST(PrepareNet, LargeNetsKeepEveryNodeAndArc) {
  Builder b;
  for (int i = 0; i < 10000; ++i) {
    const std::string t = "t" + std::to_string(i);
    b.place("p" + std::to_string(i), 1);
    b.input("p" + std::to_string(i), t, 1);
    // The remainder closes the ring: t9999 puts its token back into p0.
    b.output(t, "p" + std::to_string((i + 1) % 10000), 1);
  }
  // The test arc from p0 meets the ordinary arc t0 already has, so they merge and t0 ends with
  // 3000 conditions, not 3001. t0 has index 0 because its name sorts first.
  for (int i = 0; i < 3000; ++i) b.input("p" + std::to_string(i), "t0", 1, ArcKind::Test);
  const Prepared r = prepare(b);
  EXPECT_EQ(r.net.transition_names.size(), 10000u);
  EXPECT_EQ(r.net.initial_marking.size(), 10000u);
  EXPECT_EQ(r.net.input_conditions[0].size(), 3000u);
}

}  // namespace
}  // namespace vesk
