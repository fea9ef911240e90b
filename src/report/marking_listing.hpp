#pragma once
// The two listings of a marking graph in the full report: one line per state
// with its number and marking, and one line per state with its successors.
#include <cstdint>

#include "net/marking.hpp"
#include "report/edge_label.hpp"
#include "report/marking_text.hpp"
#include "report/net_view.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// `G` is a stored-graph view whose states carry a marking
// (`marking_cells(s, out)`).
template <class G>
class MarkingListing {
 public:
  using State = typename G::State;
  MarkingListing(const Net& net, const G& g, bool label_places, bool label_transitions)
      : net_(net), g_(g), label_places_(label_places), label_transitions_(label_transitions) {}

  // "N : marking\n"
  void state_line(TextBuffer& out, State s) {
    out.put_int(g_.state_number(s)).put(" : ");
    g_.marking_cells(s, cells_);
    print_state_marking(net_, label_places_, out, cells_);
    if constexpr (requires { g_.data_word(s); }) {
      if (net_.data_module) print_state_data(net_, out, g_.data_word(s));
    }
    out.put('\n');
  }

  // "N -> t/target, ...\n", edges without a successor left out, "?" for a
  // successor never computed.
  void successor_line(TextBuffer& out, State s) {
    out.put_int(g_.state_number(s)).put(" -> ");
    bool first = true;
    const std::size_t count = g_.edge_count(s);
    for (std::size_t i = 0; i < count; ++i) {
      const State t = g_.edge_target(s, i);
      const bool pending = g_.edge_pending(s, i);
      if (!pending && !g_.is_state(t)) continue;
      if (!first) out.put(", ");
      first = false;
      put_edge_label(net_, out, g_.edge_label(s, i), label_transitions_);
      out.put('/');
      if (pending) {
        out.put('?');
      } else {
        out.put_int(g_.state_number(t));
      }
    }
    out.put('\n');
  }

 private:
  const Net& net_;
  const G& g_;
  bool label_places_;
  bool label_transitions_;
  SparseMarking cells_;
};

}  // namespace vesk::report
