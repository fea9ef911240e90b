/*
 * Compares the text of the reachability summary and of the liveness report with its digest, using
 * a small net and a hand-built two-state graph. The summary tests need no graph: a helper puts the
 * outcome and counts straight into a run record and marks whether listings should follow. The
 * liveness tests compute real flags on the graph, choose whether to hand them to the printer, and
 * look at main output and digest separately. Output kind and mode family, set in the option cells,
 * steer the wording and the sections.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "graph/test_graph.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"
#include "report/liveness_report.hpp"
#include "report/reachability_report.hpp"
#include "report/report_header.hpp"

namespace vesk::report {
namespace {

using testing::TestGraph;

// Two places, three transitions; t2 is labelled "lab".
Net small_net() {
  Net net;
  net.net_name = "small";
  net.place_names = {"p", "q"};
  net.transition_names = {"t0", "t1", "t2"};
  // Only t2 points at the label, yet the liveness tests expect it to be reported as t2, by name
  // and not as lab.
  net.transition_labels.strings = {"lab"};
  net.transition_labels.indices = {-1, -1, 0};
  net.place_labels.indices = {-1, -1};
  return net;
}

options::OptionCells cells(options::OutputKind kind, std::string family = "-R") {
  options::OptionCells o = options::init_option_cells();
  o.output_kind = kind;
  o.mode_family = family;
  return o;
}

// The latch is a pointer so that one call can leave its mark for the next. The writer's return
// value is made visible as a listings marker: a full expected text ends either in that marker or
// in the construction time, so a true result means the time has not been written yet.
std::string summary(const Net& net, const options::OptionCells& o, ExplorationOutcome outcome,
                    std::int32_t verbosity, bool* latch = nullptr, std::int64_t states = 5, std::int64_t edges = 7) {
  std::ostringstream s;
  ReachabilityReportRun run;
  run.state_count = states;
  run.edge_count = edges;
  run.outcome = outcome;
  run.construction_time = "0.004s";
  run.class_limit_reached = latch;
  {
    TextBuffer out(s);
    const bool listings = write_reachability_summary(net, report_settings(o), run, verbosity, 0, 3, out);
    if (listings) out.put("<listings>");
  }
  return s.str();
}

TEST(ReachabilitySummary, OutcomeLines) {
  const Net net = small_net();
  const auto v = cells(options::OutputKind::verbose);
  ExplorationOutcome unbounded{OutcomeKind::unbounded, 0, 3, 0};
  ExplorationOutcome mbound{OutcomeKind::mbound_overflow, 1};
  ExplorationOutcome pbound{OutcomeKind::pbound_overflow, 1};
  // For the two overflow kinds the member after the kind is an index looked up by name: 1 gives t1
  // for mbound and q for pbound. Unboundedness is a plain result under -C, a partial enumeration
  // under -R, and under -W it shows the path without the partial notice. Verbosity matters too: a
  // limit at 0 adds "so far" to the counts, while at 1 it announces a partial enumeration and asks
  // for listings.
  struct Case {
    options::OptionCells o;
    ExplorationOutcome outcome;
    std::int32_t verbosity;
    std::string want;
  } cases[] = {
      {v, {}, 1, "bounded\n\n5 marking(s), 7 transition(s)\n<listings>"},
      {cells(options::OutputKind::verbose, "-P"),
       {},
       0,
       "possibly bounded\n\n5 marking(s), 7 transition(s)\n\n0.004s\n"},
      {cells(options::OutputKind::verbose, "-C"), unbounded, 1,
       "unbounded\n\n5 classe(s), 7 transition(s)\n<listings>"},
      {v, unbounded, 1,
       "net unbounded\npath from 0 to 3 increases marking\n\npartial enumeration\n\n"
       "5 marking(s), 7 transition(s)\n<listings>"},
      {v, unbounded, 0, "net unbounded\n\n0.004s\n"},
      {cells(options::OutputKind::verbose, "-W"), unbounded, 1,
       "untimed net unbounded\npath from 0 to 3 increases marking\n\n5 classe(s), 7 "
       "transition(s)\n<listings>"},
      {v,
       {OutcomeKind::limit},
       1,
       "time limit expired\n\npartial enumeration\n\n5 marking(s), 7 transition(s)\n<listings>"},
      {v, {OutcomeKind::limit}, 0, "time limit expired\n\n5 marking(s), 7 transition(s), so far\n\n0.004s\n"},
      {v, {OutcomeKind::quasi_live}, 0, "quasi-live\n\n5 marking(s), 7 transition(s)\n\n0.004s\n"},
      {v,
       {OutcomeKind::omega_enabled},
       1,
       "unbounded multienabledness, some transition has no input places\n\n0.004s\n"},
      {v,
       {OutcomeKind::fbound_underflow},
       1,
       "less enabled transitions than required by -en\n\npartial enumeration\n\n5 marking(s), 7 "
       "transition(s)\n<listings>"},
      {v, mbound, 1,
       "multienabledness bound overflow for transition t1\n\npartial enumeration\n\n5 marking(s), 7 "
       "transition(s)\n<listings>"},
      {v, pbound, 0,
       "marking bound overflow for place q\n\npartial enumeration\n\n5 marking(s), 7 "
       "transition(s)\n\n0.004s\n"},
      {v,
       {OutcomeKind::other},
       1,
       "unexpected exception in reachability analysis, please report it\n\n0.004s\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(net, c.o, c.outcome, c.verbosity), c.want);

  // With inhibitor arcs or priorities, a larger marking may enable fewer transitions, so growth
  // along a path does not prove unboundedness. Either flag alone must soften the verdict, hence
  // the first is cleared before the second is set.
  auto hedged = v;
  hedged.inhibitor_net = true;
  EXPECT_EQ(summary(net, hedged, unbounded, 0), "net possibly unbounded\n\n0.004s\n");
  hedged.inhibitor_net = false;
  hedged.priority_net = true;
  EXPECT_EQ(summary(net, hedged, unbounded, 0), "net possibly unbounded\n\n0.004s\n");
}

// The arena holds up to 2^32 - 1 states and as many edges.
TEST(ReachabilitySummary, CountsPastThirtyOneBits) {
  // Both counts exceed 2147483647. In a signed 32-bit integer 3000000000 would typically wrap to
  // -1294967296, so the values must stay 64-bit up to the printed digits.
  EXPECT_EQ(summary(small_net(), cells(options::OutputKind::verbose), {}, 0, nullptr, 4294967295, 3000000000),
            "bounded\n\n4294967295 marking(s), 3000000000 transition(s)\n\n0.004s\n");
}

TEST(ReachabilitySummary, ClassLimitLatches) {
  const Net net = small_net();
  auto o = cells(options::OutputKind::digest_only);
  bool latch = false;
  // Twenty characters cover either message exactly: 18 plus two newlines here, 19 plus one newline
  // for the class limit.
  EXPECT_EQ(summary(net, o, {OutcomeKind::limit}, 0, &latch).substr(0, 20), "time limit expired\n\n");
  // The 5 states now meet the limit of 5, so the stop is put down to the class limit and the latch
  // is set.
  o.state_limit = 5;
  EXPECT_EQ(summary(net, o, {OutcomeKind::limit}, 0, &latch).substr(0, 20), "class limit reached\n");
  EXPECT_TRUE(latch);
  // 5 states are below 9, yet the message stays, because the latch from the previous call is
  // enough. The order of the three calls therefore matters.
  o.state_limit = 9;
  EXPECT_EQ(summary(net, o, {OutcomeKind::limit}, 0, &latch).substr(0, 20), "class limit reached\n");
}

}  // namespace
}  // namespace vesk::report

namespace vesk::report {
namespace {

// 0 -t0-> 1, 1 -t1-> 1; components {1} = 0, {0} = 1.
TestGraph two_components() {
  TestGraph g(2);
  g.edge(0, 0, 1);
  g.edge(1, 1, 1);
  // Component numbers run opposite to state numbers, so a report that mixed the two up would print
  // 0 : 0 instead of 0 : 1.
  g.nodes[1].component = 0;
  g.nodes[0].component = 1;
  return g;
}

struct Written {
  std::string output;
  std::string digest;
};

// The flags are computed on each call, but the printer gets either both addresses or two nulls.
// The edges argument goes into the run record alone; the graph keeps its two edges whatever is
// passed.
Written liveness_report(options::OptionCells o, bool with_flags, ExplorationOutcome outcome = {},
                        std::int64_t edges = 2) {
  const Net net = small_net();
  TestGraph g = two_components();
  LivenessFlags flags;
  LivenessResult<std::uint32_t> result =
      compute_liveness_flags(g, 0u, 2, 3, graph::WalkOrder::breadth_first, flags);
  std::ostringstream out;
  std::ostringstream digest;
  LivenessReportRun run;
  run.edge_count = edges;
  run.state_count = 2;
  run.outcome = outcome;
  run.output = &out;
  run.digest = &digest;
  run.liveness_time = "0.001s";
  o.sp_encoding = 1;
  o.tp_encoding = 1;
  print_liveness_report(net, report_settings(o), run, g, with_flags ? &result : nullptr,
                        with_flags ? &flags : nullptr);
  return {out.str(), digest.str()};
}

constexpr const char* liveness_title =
    "\nLIVENESS ANALYSIS ----------------------------------------------- \n\n";
constexpr const char* completed_title =
    "\nANALYSIS COMPLETED ---------------------------------------------- \n\n";
// State 0 cannot be reached again from 1, so the net is not reversible, and both states have a
// successor, so no marking is dead. t1 can fire again from either state and is live, t2 never
// fires and is dead, and t0 fires once and is neither, which is why the transition counts add up
// to 2 and not 3.
constexpr const char* verdicts =
    "not live\nnot reversible\n\n0 dead marking(s), 1 live marking(s)\n"
    "1 dead transition(s), 1 live transition(s)\n\ndead transition(s): t2\n";

TEST(LivenessReport, FullOutputListsComponentsAndTheirGraph) {
  // In the component graph an arc reads transition/target component: 0 -> t1/0 is the self-loop on
  // state 1, and 1 -> t0/0 leads from state 0's component to it.
  const Written w = liveness_report(cells(options::OutputKind::verbose), true);
  EXPECT_EQ(w.output, std::string(liveness_title) + verdicts +
                          "\nSTRONG CONNECTED COMPONENTS:\n\n0 : 1\n1 : 0\n\nSCC GRAPH:\n\n"
                          "0 -> t1/0\n1 -> t0/0\n\n0.001s\n" +
                          completed_title);
  // In the transitions row, count is the 2 edges and props the 3 transitions of the net. The match
  // is byte for byte, including the blank that ends the states row.
  EXPECT_EQ(w.digest,
            "# net small, 2 places, 3 transitions                                   #\n"
            "# bounded, not live, not reversible                                    #\n"
            "# abstraction        count      props      psets       dead       live #\n"
            "#      states            2          2          ?          0          1 # \n"
            "# transitions            2          3          ?          1          1 #\n");
}

TEST(LivenessReport, DigestCountsPastThirtyOneBits) {
  // The count comes from the run record, not from the graph. It is right-aligned, so ten digits
  // use up padding and the later columns stay in place.
  const Written w = liveness_report(cells(options::OutputKind::verbose), true, {}, 3000000000);
  EXPECT_NE(w.digest.find("# transitions   3000000000          3          ?          1          1 #\n"),
            std::string::npos)
      << w.digest;
}

TEST(LivenessReport, DigestOutputEndsWithTheTime) {
  // The -P family hedges boundedness and reversibility, while "not live" stays firm. This output
  // kind leaves out the component lists but keeps the time before the closing title.
  const Written w = liveness_report(cells(options::OutputKind::digest_only, "-P"), true);
  EXPECT_EQ(w.output, std::string(liveness_title) +
                          "not live\npossibly reversible\n\n0 dead marking(s), 1 live marking(s)\n"
                          "1 dead transition(s), 1 live transition(s)\n\ndead transition(s): t2\n"
                          "\n0.001s\n" +
                          completed_title);
  EXPECT_NE(w.digest.find("# possibly bounded, not live, possibly reversible"), std::string::npos);
}

TEST(LivenessReport, WithoutFlags) {
  // With liveness switched off, missing flags need no explanation: the liveness title is dropped,
  // and the digest hedges the verdicts and puts ? for the unknown counts.
  auto no_liveness = cells(options::OutputKind::verbose);
  no_liveness.liveness = false;
  const Written g = liveness_report(no_liveness, false);
  EXPECT_EQ(g.output, completed_title);
  EXPECT_NE(g.digest.find("# bounded, possibly live, possibly reversible"), std::string::npos);
  EXPECT_NE(g.digest.find("?          ?"), std::string::npos);

  // With liveness on but no flags, the outcome supplies the reason printed under the title, and
  // the limit also turns "bounded" into "possibly bounded" in the digest.
  const Written limit = liveness_report(cells(options::OutputKind::verbose), false, {OutcomeKind::limit});
  EXPECT_EQ(limit.output, std::string(liveness_title) + "enumeration not completed\n" + completed_title);
  EXPECT_NE(limit.digest.find("# possibly bounded"), std::string::npos);

  const Written cover =
      liveness_report(cells(options::OutputKind::verbose, "-C"), false, {OutcomeKind::unbounded});
  EXPECT_EQ(cover.output,
            std::string(liveness_title) + "not applicable, net is unbounded\n" + completed_title);
  EXPECT_FALSE(cover.digest.empty());

  // A quasi-live stop writes no digest, although no option turned it off.
  const Written quasi =
      liveness_report(cells(options::OutputKind::verbose), false, {OutcomeKind::quasi_live});
  EXPECT_TRUE(quasi.digest.empty());

  // The flags are passed here, yet with the digest off an aut run writes nothing; the last check
  // shows that the digest option alone brings the digest back.
  auto no_digest = cells(options::OutputKind::aut);
  no_digest.digest = false;
  const Written lts = liveness_report(no_digest, true);
  EXPECT_TRUE(lts.output.empty());
  EXPECT_TRUE(lts.digest.empty());
  EXPECT_FALSE(liveness_report(cells(options::OutputKind::aut), true).digest.empty());
}

}  // namespace
}  // namespace vesk::report
