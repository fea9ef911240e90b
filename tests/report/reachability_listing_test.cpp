/*
 * Compares the complete text of a reachability report, and of single listing lines, with what a
 * three-state graph should give. The helper report builds the net, graph, options and run figures,
 * then passes two callbacks through which the report prints each state and its successors. The
 * listing looks up markings in the graph and names or labels in the net, so both outlive it there.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "graph/test_graph.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"
#include "report/marking_listing.hpp"
#include "report/reachability_report.hpp"

namespace vesk::report {
namespace {

// Adds the marking lookup to the test graph. markings is indexed by state and needs one entry for
// each state that is listed.
struct MarkedGraph : testing::TestGraph {
  using TestGraph::TestGraph;
  std::vector<SparseMarking> markings;
  void marking_cells(State s, SparseMarking& out) const { out = markings[s]; }
};

Net listing_net() {
  Net net;
  net.net_name = "n";
  net.place_names = {"p", "q"};
  net.transition_names = {"a", "b", "c"};
  // Index 0 gives a the label "la"; b and c have -1 and print as () when labels are asked for.
  net.transition_labels = {{"la", "{}", "{}"}, {0, -1, -1}};
  net.place_labels = {{"{}", "{}"}, {-1, -1}};
  return net;
}

// 0 {p} -a-> 1 {q*2}, 0 -b-> pending, 0 -c-> no successor; 1 -a-> 0; 2 unreachable.
MarkedGraph listing_graph() {
  MarkedGraph g(3);
  // Each pair is a place and its token count: state 0 has one token in p, state 1 two in q, state
  // 2 none.
  g.markings = {{{0, 1}}, {{1, 2}}, {}};
  g.edge(0, 0, 1);
  g.edge(0, 1, MarkedGraph::pending);
  g.edge(0, 2, MarkedGraph::no_successor);
  g.edge(1, 0, 0);
  return g;
}

std::string report(bool label_transitions, std::int32_t verbosity, ReportHeading heading,
                   bool explore = true) {
  const Net net = listing_net();
  MarkedGraph g = listing_graph();
  options::OptionCells o = options::init_option_cells();
  o.output_kind = options::OutputKind::verbose;
  o.mode_family = "-R";
  o.explore = explore;
  o.label_transition_props = label_transitions;
  ReachabilityReportRun run;
  // The counts are set by hand and printed as given. They leave out state 2, which can't be
  // reached from the root 0, and the edges without a target.
  run.state_count = 2;
  run.edge_count = 2;
  run.construction_time = "0.002s";
  MarkingListing<MarkedGraph> listing(net, g, false, label_transitions);
  std::ostringstream s;
  const ReportSettings settings = report_settings(o);
  print_reachability_report(
      net, settings, run, g, 0u, s, heading, verbosity,
      [&](TextBuffer& out, std::uint32_t st) { listing.state_line(out, st); },
      [&](TextBuffer& out, std::uint32_t st) { listing.successor_line(out, st); });
  // A text run resolves the encodings with the report's defaults when it explores.
  EXPECT_EQ(settings.encodings.state_encoding, explore ? 1 : -1);
  return s.str();
}

// A pending edge prints a question mark, while one with no successor is dropped, so c doesn't
// appear after state 0. A single token prints without a count.
TEST(ReachabilityReport, FullListings) {
  EXPECT_EQ(report(false, 1, ReportHeading::with),
            "\nREACHABILITY ANALYSIS ------------------------------------------- \n\n"
            "bounded\n\n2 marking(s), 2 transition(s)\n"
            "\nMARKINGS:\n\n0 : p\n1 : q*2\n"
            "\nREACHABILITY GRAPH:\n\n0 -> a/1, b/?\n1 -> a/0\n"
            "\n0.002s\n");
}

TEST(ReachabilityReport, LabelsHeadingAndParseOnly) {
  const std::string labelled = report(true, 1, ReportHeading::without);
  EXPECT_EQ(labelled.substr(0, 9), "bounded\n\n");
  EXPECT_NE(labelled.find("0 -> la/1, ()/?\n1 -> la/0\n"), std::string::npos) << labelled;
  // The offset skips the heading. At verbosity 0 the counts and the time remain, but both listings
  // are gone.
  EXPECT_EQ(report(false, 0, ReportHeading::with).substr(69),
            "bounded\n\n2 marking(s), 2 transition(s)\n\n0.002s\n");
  // Without exploration nothing is printed, not even the requested heading.
  EXPECT_EQ(report(false, 1, ReportHeading::with, false), "");
}

// The only edge has no successor and isn't listed, yet the line keeps the blank after its arrow.
// The empty marking likewise keeps the blank after its colon.
TEST(ReachabilityReport, StateWithoutListedSuccessorsKeepsTheArrowBlank) {
  const Net net = listing_net();
  MarkedGraph g(1);
  g.markings = {{}};
  g.edge(0, 2, MarkedGraph::no_successor);
  MarkingListing<MarkedGraph> listing(net, g, false, false);
  std::ostringstream s;
  {
    TextBuffer out(s);
    listing.state_line(out, 0);
    listing.successor_line(out, 0);
  }
  EXPECT_EQ(s.str(), "0 : \n0 -> \n");
}

}  // namespace
}  // namespace vesk::report
