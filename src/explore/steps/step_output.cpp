/*
 * Writes the text lines of the step graph, one for a state's marking and one for its outgoing
 * steps, where each step is first turned into a multiset of transitions or of labels for the
 * common marking printer.
 */
#include "explore/steps/step_output.hpp"

#include "report/net_view.hpp"

namespace vesk::steps {

report::IndexMultiset transitions_to_label_multiset(const Net& net, std::span<const std::uint32_t> step,
                                                    bool label_transitions) {
  report::IndexMultiset out;
  // Without labels each transition is entered once under its own number, in step order.
  if (!label_transitions) {
    for (std::uint32_t t : step) out.push_back({1, static_cast<std::int32_t>(t)});
    return out;
  }
  const std::size_t transitions = report::transition_count(net);
  for (std::uint32_t t : step) {
    // A number beyond the net's transitions has no label to look up and stands for itself.
    if (t >= transitions) {
      report::add_to_sparse_list(out, {1, static_cast<std::int32_t>(t)});
      continue;
    }
    const std::int32_t label = report::transition_label_of(net, t);
    // A negative label drops the transition, so a step can end up as an empty multiset.
    if (label >= 0) report::add_to_sparse_list(out, {1, label});
  }
  return out;
}

void write_step_marking_line(const Net& net, const StepGraphView& g, EntryRef s, bool label_places,
                             report::TextBuffer& out) {
  out.put_int(g.state_number(s)).put(" : ");
  report::print_state_marking(net, label_places, out, g.marking(s));
  out.put('\n');
}

void write_step_successor_line(const Net& net, const StepGraphView& g, EntryRef s, bool label_transitions,
                               report::TextBuffer& out) {
  if (!g.is_state(s)) return;
  out.put_int(g.state_number(s)).put(" -> ");
  const auto kind =
      label_transitions ? report::NameTableKind::transition_labels : report::NameTableKind::transition_names;
  const std::size_t count = g.edge_count(s);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.put(", ");
    report::print_marking(net, out, kind, transitions_to_label_multiset(net, g.edge_step(s, i), label_transitions));
    out.put('/');
    const EntryRef t = g.edge_target(s, i);
    // A target that is no state prints as "?", so edges to state 5 and to such a target end in
    // "/5" and "/?".
    if (g.is_state(t)) out.put_int(g.state_number(t)); else out.put('?');
  }
  out.put('\n');
}

}  // namespace vesk::steps
