#pragma once
// The two listings of an essential state graph in the full report: the
// block of each state (its number, marking, clock vector and the firing
// domain that its clocks leave of the static intervals) and the line of each
// state with its successors: "t@d/N" for a -D edge, "t/N" and "(d)/N" for
// the firing and delay edges of -F.
#include <cstdint>
#include <span>

#include "explore/essential/essential_graph.hpp"
#include "net/marking.hpp"
#include "net/net.hpp"
#include "report/edge_label.hpp"
#include "report/marking_text.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// One line per clock: "\tname = value" for the clock vector, else
// "\tlo <= name" followed by " <= hi" when the remaining upper bound exists
// and is 0 or more (lo: the static lower bound less the clock, at least 0).
// The bounds of a line are read before any of it is written; an infinite
// one raises Undef.
void print_firing_domain(std::span<const std::int32_t> clock_values,
                         std::span<const TransitionIndex> clock_transitions, bool as_clock_vector,
                         const Net& net, TextBuffer& out);

// The label and, for -D, the delay of an edge, without its target.
void put_essential_edge(const Net& net, TextBuffer& out, const essential::EssentialMove& move,
                        bool label_transitions);
void put_essential_edge(const Net& net, TextBuffer& out, essential::EssentialStep step,
                        bool label_transitions);

// `G` is an EssentialGraph.
template <class G>
class EssentialListing {
 public:
  using State = typename G::State;
  EssentialListing(const Net& net, const G& g, bool label_places, bool label_transitions)
      : net_(net), g_(g), label_places_(label_places), label_transitions_(label_transitions) {}

  void state_line(TextBuffer& out, State s) const {
    out.put("state ").put_int(g_.state_number(s)).put('\n');
    out.put("    marking\n\t");
    print_state_marking(net_, label_places_, out, g_.marking(s));
    if (net_.data_module) print_state_data(net_, out, g_.data_word(s));
    out.put('\n');
    out.put("    clock vector\n");
    print_firing_domain(g_.clocks(s), g_.enabled(s), true, net_, out);
    out.put("    firing domain\n");
    print_firing_domain(g_.clocks(s), g_.enabled(s), false, net_, out);
    out.put('\n');
  }

  void successor_line(TextBuffer& out, State s) const {
    out.put_int(g_.state_number(s)).put(" -> ");
    const std::size_t count = g_.edge_count(s);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out.put(", ");
      put_essential_edge(net_, out, g_.edge_move(s, i), label_transitions_);
      out.put('/');
      if (g_.edge_pending(s, i)) {
        out.put('?');
      } else {
        out.put_int(g_.state_number(g_.edge_target(s, i)));
      }
    }
    out.put('\n');
  }

 private:
  const Net& net_;
  const G& g_;
  bool label_places_;
  bool label_transitions_;
};

}  // namespace vesk::report
