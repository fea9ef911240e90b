/*
 * Checks, by comparing strings, how a parsed net is written back in the report header and how
 * markings are printed. One four-place net feeds the tests, and those that need another shape
 * alter their own copy. The header tests go through a helper that fills option cells, turns them
 * into header settings and returns the printed text. The marking test writes to a text buffer over
 * a string stream and reads the stream once the buffer is gone.
 */
#include "report/report_header.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "net/net.hpp"
#include "options/option_cells.hpp"
#include "report/marking_text.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {
namespace {

// Places p0 (marked), p1, p2 (labelled, only in arcs), p3 (isolated);
// transitions t0 .. t3.
Net header_net() {
  Net net;
  net.net_name = "n";
  net.place_names = {"p0", "p1", "p2", "p3"};
  net.transition_names = {"t0", "t1", "t2", "t3"};
  // A label table is a list of strings plus one index per node, with -1 for no label: p2 has index
  // 2 and prints lbl.
  net.place_labels = {{"{}", "{}", "lbl", "{}"}, {-1, -1, 2, -1}};
  net.transition_labels = {{"a", "{}", "{}", "{}"}, {0, -1, -1, -1}};
  net.initial_marking = {{0, 1}};
  // t0 : a [2,5] p0 p1*3 -> p2
  // t1 p0 -> p1
  // t2 (no arcs)
  // t3 ]0,w[ self-loop p0*2, an implied test p0?2, an inhibitor p1?-3
  net.intervals = {
      {encode_bound(2, false), encode_bound(5, false)}, {}, {}, {encode_bound(0, true), std::nullopt}};
  net.pre = {{{0, 1}, {1, 3}}, {{0, 1}}, {}, {{0, 2}}};
  // These are net changes, so the self-loop of t3 leaves no entry. Output arcs need pre as well:
  // t3 gives p0 2 + 0 = 2, printed p0*2 on both sides, while t1 gives p0 1 - 1 = 0 and no output.
  net.delta = {{{0, -1}, {1, -3}, {2, 1}}, {{0, -1}, {1, 1}}, {}, {}};
  // Each entry is place, arc weight, test threshold, inhibitor threshold. A test equal to the
  // weight is not printed.
  net.input_conditions = {{{0, 1, 1, 0}, {1, 3, 3, 0}}, {{0, 1, 1, 0}}, {}, {{0, 2, 2, 0}, {1, 0, 0, 3}}};
  net.stopwatch_conditions = {{}, {}, {}, {}};
  // t1 is below t2 and t3 in priority.
  net.priority_relation = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  net.disabling_relation = {{}, {}, {}, {}};
  net.enabling_relation = {{}, {}, {}, {}};
  return net;
}

std::string header(const Net& net, options::OutputKind kind) {
  options::OptionCells o = options::init_option_cells();
  o.output_kind = kind;
  o.version_banner = "Vesk version 1 -- MORV/KELD\n";
  o.mode_flag = "-R";
  o.applied_options_text = " -tc";
  o.reading_time_text = "0.001s";
  std::ostringstream s;
  print_verbose_header(net, header_settings(o), s);
  return s.str();
}

constexpr const char* opening =
    "Vesk version 1 -- MORV/KELD\n\nmode -R -tc\n"
    "\nINPUT NET ------------------------------------------------------- \n\n"
    "parsed net n\n\n4 places, 4 transitions\n\n";

// p1 gets no pl line because it is unmarked, unlabelled and already named by arcs; p3 needs one
// because nothing else mentions it.
TEST(ReportHeader, FullOutputWritesTheNetBack) {
  EXPECT_EQ(header(header_net(), options::OutputKind::verbose), std::string(opening) +
                                                                    "net n\n"
                                                                    "tr t0 : a [2,5] p0 p1*3 -> p2 \n"
                                                                    "tr t1 p0 -> p1 \n"
                                                                    "tr t2 -> \n"
                                                                    "tr t3 ]0,w[ p0*2 p1?-3 -> p0*2 \n"
                                                                    "pl p0 (1)\n"
                                                                    "pl p2 : lbl\n"
                                                                    "pl p3\n"
                                                                    "pr t2 t3 > t1\n"
                                                                    "\n0.001s\n");
}

TEST(ReportHeader, DigestAndLtsOutputs) {
  EXPECT_EQ(header(header_net(), options::OutputKind::digest_only), std::string(opening) + "0.001s\n");
  EXPECT_EQ(header(header_net(), options::OutputKind::aut), "");
}

TEST(ReportHeader, TestAndStopwatchArcsAlwaysCarryTheirWeight) {
  Net net = header_net();
  // t2: a test arc p1?1 with no input arc, a stopwatch range p0!1 p0!-4 and a
  // stopwatch threshold implied by nothing on p3.
  net.input_conditions[2] = {{1, 0, 1, 0}};
  // The last two fields, 1 and 4, print as p0!1 p0!-4. A weight of 1 is dropped on plain arcs but
  // kept after ? and !. The second entry mentions p3, so its pl line must disappear.
  net.stopwatch_conditions[2] = {{0, 0, 1, 4}, {3, 0, 2, 0}};
  net.intervals[2] = {encode_bound(1, true), encode_bound(3, true)};
  const std::string text = header(net, options::OutputKind::verbose);
  EXPECT_NE(text.find("tr t2 ]1,3[ p1?1 p0!1 p0!-4 p3!2 -> \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("pl p3\n"), std::string::npos);
}

TEST(MarkingText, NamesCountsOmegaAndLabels) {
  Net net = header_net();
  net.place_labels = {{"x", "y"}, {0, 1, 0, -1}};
  std::ostringstream s;
  {
    TextBuffer out(s);
    // Pairs are place then count, with -1 as omega, printed w. Under labels, counts add up and
    // omega absorbs the rest, so x is 1 + w = w; unlabelled places are skipped.
    const SparseMarking m{{0, 1}, {1, 3}, {2, -1}};
    print_state_marking(net, false, out, m);
    out.put('|');
    print_state_marking(net, true, out, m);  // p0 and p2 share label x
    out.put('|');
    print_state_marking(net, true, out, SparseMarking{{3, 2}});
    out.put('|');
    // Here the pairs are count then index, the reverse of a sparse marking: {2, 1} is t1*2.
    print_marking(net, out, NameTableKind::transition_names, IndexMultiset{{2, 1}, {1, 3}});
  }
  EXPECT_EQ(s.str(), "p0 p1*3 p2*w|x*w y*3||t1*2 t3");

  auto module = std::make_shared<DataModuleBinding>();
  module->observable_names = {"obs"};
  net.data_module = module;
  std::ostringstream with_observable;
  {
    TextBuffer out(with_observable);
    // Indices past the places reach the observables: 4 - 4 places = 0, so {7, 4} prints obs*7.
    print_marking(net, out, NameTableKind::place_names, IndexMultiset{{1, 0}, {7, 4}});
  }
  EXPECT_EQ(with_observable.str(), "p0 obs*7");
}

}  // namespace
}  // namespace vesk::report
