/*
 * Checks the text printed for graphs of essential states: clock vectors, firing domains, whole
 * state blocks and successor lines. One small net supplies the names, intervals and labels, and
 * add_states fills a graph with identical states under a single marking. Edges come from
 * expand_state, in the order given, and receive their targets one by one afterwards; an edge whose
 * target was not set prints a question mark. Two edge types are covered, one that carries a firing
 * time and one that doesn't.
 */
#include "report/essential_listing.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "net/net.hpp"

namespace vesk::report {
namespace {

using essential::EssentialGraph;
using essential::EssentialMove;
using essential::EssentialStep;
using essential::StateIndex;
using List = std::vector<std::int32_t>;

// A negative hi means no upper bound, as t1 needs below.
TimeInterval interval(std::int32_t lo, std::int32_t hi) {
  return hi < 0 ? TimeInterval{encode_bound(lo, false), std::nullopt}
                : TimeInterval{encode_bound(lo, false), encode_bound(hi, false)};
}

// Transitions t0 [2,5], t1 [1,w[, t2 [0,3]; places p0, p1; t1 labelled "a".
Net listing_net() {
  Net net;
  net.intervals = {interval(2, 5), interval(1, -1), interval(0, 3)};
  net.transition_names = {"t0", "t1", "t2"};
  net.place_names = {"p0", "p1"};
  net.transition_labels.strings = {"a"};
  // An index of -1 means no label, and 0 selects "a". With labels switched on, unlabelled
  // transitions print as ().
  net.transition_labels.indices = {-1, 0, -1};
  return net;
}

// clocks and transitions run in parallel: entry i is the clock of transition i in the list. The
// flag chooses between the clock values and the intervals that remain after them.
std::string domain_text(const Net& net, const List& clocks, const List& transitions, bool as_clock_vector) {
  std::ostringstream s;
  {
    TextBuffer out(s);
    print_firing_domain(clocks, transitions, as_clock_vector, net, out);
  }
  return s.str();
}

// The clock is subtracted from both bounds, and the lower one stops at zero: t0 [2,5] at 1 leaves
// [1,4], and at 5 it leaves [0,0]. For t2 [0,3] at 4 the upper bound would be negative, and the
// line has none.
TEST(FiringDomainText, ClockVectorAndRemainingIntervals) {
  const Net net = listing_net();
  struct Case {
    const char* name;
    List clocks, transitions;
    const char* clock_vector;
    const char* domain;
  };
  const std::vector<Case> cases = {
      {"no clock", {}, {}, "", ""},
      {"[2,5] at 1", {1}, {0}, "\tt0 = 1\n", "\t1 <= t0 <= 4\n"},
      {"no upper bound, clock at the lower bound", {1}, {1}, "\tt1 = 1\n", "\t0 <= t1\n"},
      {"clock past the lower bound, at the upper bound", {5}, {0}, "\tt0 = 5\n", "\t0 <= t0 <= 0\n"},
      {"a clock past its upper bound drops it", {4}, {2}, "\tt2 = 4\n", "\t0 <= t2\n"},
      {"further clocks of one transition",
       {0, 1, 2},
       {0, 0, 0},
       "\tt0 = 0\n\tt0#1 = 1\n\tt0#2 = 2\n",
       "\t2 <= t0 <= 5\n\t1 <= t0#1 <= 4\n\t0 <= t0#2 <= 3\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(domain_text(net, c.clocks, c.transitions, true), c.clock_vector) << c.name;
    EXPECT_EQ(domain_text(net, c.clocks, c.transitions, false), c.domain) << c.name;
  }
  // The second t2 is one place after the first and gets #1. The last t0 is only the second of its
  // kind but stands four places after the first, hence #4.
  EXPECT_EQ(domain_text(net, {0, 0, 0, 0, 0}, {0, 1, 2, 2, 0}, true),
            "\tt0 = 0\n\tt1 = 0\n\tt2 = 0\n\tt2#1 = 0\n\tt0#4 = 0\n")
      << "the suffix counts from the transition's first clock";
}

// States 0 .. n-1, all under one marking node (p0, t0 and t2 enabled).
template <class Move>
void add_states(EssentialGraph<Move>& g, std::size_t n) {
  // A marking is a list of place and token count, so this one prints as "p0 p1*3".
  const SparseMarking m{{0, 1}, {1, 3}};
  const List enabled{0, 2};
  const essential::MarkingNode node = g.payload().add_marking(m, enabled);
  // The clocks match enabled by position: 1 for t0 and 0 for t2.
  for (std::size_t i = 0; i < n; ++i) g.add_state(essential::no_state, node, List{1, 0});
}

// block picks the state block, otherwise the successor line is printed. The net is local, so the
// listing is built and used while it still exists.
template <class G>
std::string listing(const G& g, StateIndex s, bool block, bool labels = false) {
  const Net net = listing_net();
  std::ostringstream stream;
  {
    TextBuffer out(stream);
    const EssentialListing<G> l(net, g, false, labels);
    if (block) {
      l.state_line(out, s);
    } else {
      l.successor_line(out, s);
    }
  }
  return stream.str();
}

TEST(EssentialListing, StateBlock) {
  EssentialGraph<EssentialMove> g{3};
  add_states(g, 1);
  EXPECT_EQ(listing(g, 0, true),
            "state 0\n    marking\n\tp0 p1*3\n    clock vector\n\tt0 = 1\n\tt2 = 0\n"
            "    firing domain\n\t1 <= t0 <= 4\n\t0 <= t2 <= 3\n\n");
  // A marking without tokens keeps its tab and newline, whereas the clock vector and firing domain
  // without clocks print just their headings.
  const essential::MarkingNode empty = g.payload().add_marking({}, {});
  const StateIndex s = g.add_state(essential::no_state, empty, std::span<const std::int32_t>{});
  EXPECT_EQ(listing(g, s, true), "state 1\n    marking\n\t\n    clock vector\n    firing domain\n\n");
}

// A move is a transition and its time, so {0, 2} prints as t0@2. Moves aren't sorted: t0@2 stays
// ahead of t0@0. The fourth one gets no target and ends in a question mark.
TEST(EssentialListing, SuccessorLinesOfD) {
  EssentialGraph<EssentialMove> g{3};
  add_states(g, 8);
  g.expand_state(2, std::vector<EssentialMove>{});
  const std::vector<EssentialMove> moves{{0, 2}, {0, 0}, {1, 1}, {2, 1}};
  g.expand_state(3, moves);
  g.set_edge_target(3, 0, 7);
  g.set_edge_target(3, 1, 7);
  g.set_edge_target(3, 2, 7);
  EXPECT_EQ(listing(g, 3, false), "3 -> t0@2/7, t0@0/7, t1@1/7, t2@1/?\n");
  EXPECT_EQ(listing(g, 3, false, true), "3 -> ()@2/7, ()@0/7, a@1/7, ()@1/?\n");
  // A state expanded without moves can't be told in the text from one that was never expanded.
  EXPECT_EQ(listing(g, 2, false), "2 -> \n") << "no edges";
  EXPECT_EQ(listing(g, 5, false), "5 -> \n") << "never expanded";
}

// A step of zero or more is a transition index, while a negative one prints its magnitude in
// brackets, -3 as (3). Labels replace the transition names but leave the bracketed numbers alone.
TEST(EssentialListing, SuccessorLinesOfF) {
  EssentialGraph<EssentialStep> g{3};
  add_states(g, 6);
  g.expand_state(2, std::vector<EssentialStep>{-3, 0, -1, 1});
  g.set_edge_target(2, 0, 4);
  g.set_edge_target(2, 1, 5);
  EXPECT_EQ(listing(g, 2, false), "2 -> (3)/4, t0/5, (1)/?, t1/?\n");
  EXPECT_EQ(listing(g, 2, false, true), "2 -> (3)/4, ()/5, (1)/?, a/?\n");
}

}  // namespace
}  // namespace vesk::report
