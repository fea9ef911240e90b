#pragma once
// The two listing lines of the text report for graphs whose edges carry a
// step (several transitions fired together), and the label multiset of a
// step. The view needs, beyond the stored-graph view, `marking(s)` and
// `edge_step(s, i)` (the transitions of the step, in step order).
#include <cstdint>
#include <span>

#include "graph/stored_graph.hpp"
#include "net/marking.hpp"
#include "net/net.hpp"
#include "report/marking_text.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// The multiset that every label of a step is made from: (1, t) per
// transition in step order; with -lt, the transitions' label positions
// (unlabelled transitions dropped) summed per label in label order.
IndexMultiset transitions_to_label_multiset(const Net& net, std::span<const std::uint32_t> step,
                                            bool label_transitions);
// The same into a caller's buffer (cleared first), for the writers that
// label every edge of a graph.
void transitions_to_label_multiset(const Net& net, std::span<const std::uint32_t> step,
                                   bool label_transitions, IndexMultiset& out);

// "N : marking\n", the state's line of the MARKINGS listing; a data state
// adds " {" the module's text of its word "}".
template <graph::StoredGraphView G>
void write_step_marking_line(const Net& net, const G& g, typename G::State s, bool label_places,
                             TextBuffer& out) {
  out.put_int(g.state_number(s)).put(" : ");
  print_state_marking(net, label_places, out, g.marking(s));
  if constexpr (requires { g.data_word(s); }) {
    if (net.data_module) print_state_data(net, out, g.data_word(s));
  }
  out.put('\n');
}

// "N -> step/target, ...\n", the state's line of the REACHABILITY GRAPH
// listing; a successor never computed shows "?" as its target.
template <graph::StoredGraphView G>
void write_step_successor_line(const Net& net, const G& g, typename G::State s, bool label_transitions,
                               TextBuffer& out) {
  if (!g.is_state(s)) return;
  out.put_int(g.state_number(s)).put(" -> ");
  const auto kind = label_transitions ? NameTableKind::transition_labels : NameTableKind::transition_names;
  const std::size_t count = g.edge_count(s);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.put(", ");
    print_marking(net, out, kind, transitions_to_label_multiset(net, g.edge_step(s, i), label_transitions));
    out.put('/');
    const auto t = g.edge_target(s, i);
    if (g.is_state(t))
      out.put_int(g.state_number(t));
    else
      out.put('?');
  }
  out.put('\n');
}

}  // namespace vesk::report
