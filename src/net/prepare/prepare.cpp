/*
 * Turns the parsed net into the analysed one, working on two node lists, places and transitions,
 * whose positions become the indices of the finished Net. Numbering comes first because the
 * relation tables later read a node's index back from its status. The condition tables stay in a
 * local until the forgetting step has taken them and handed them back. The NetFlags cells are
 * shared by the steps, so a flag changed by one step is seen by the next.
 */
#include "net/prepare/prepare.hpp"

#include <cstdio>
#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "net/prepare/arc_tables.hpp"
#include "net/prepare/forgetting.hpp"
#include "net/prepare/intervals.hpp"
#include "net/prepare/relations.hpp"

namespace vesk {

namespace {

// Writes each node's index into its status and collects the quoted names.
std::vector<std::string> number_nodes(std::span<NetNode* const> nodes) {
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Index and list position are the same number, which target_index in relations.cpp relies on
    // when it turns a relation target into a matrix column.
    nodes[i]->status = static_cast<std::int32_t>(i);
    names.push_back(quote_name(nodes[i]->name));
  }
  return names;
}

SparseMarking initial_marking_of(std::span<NetNode* const> places) {
  SparseMarking marking;
  for (std::size_t p = 0; p < places.size(); ++p) {
    const std::int32_t count = place_node(*places[p]).marking;
    // Empty places get no cell, and cells come out in ascending place order: counts 2, 0, 1 give
    // (0, 2) and (2, 1).
    if (count != 0) marking.push_back(MarkingCell{static_cast<PlaceIndex>(p), count});
  }
  return marking;
}

[[noreturn]] void report_weight_overflow(const std::string& transition, std::ostream& err) {
  err << "arc weights too large for transition " << transition << '\n';
  err.flush();
  throw Bye{};
}

std::string format_cpu_seconds(std::int64_t milliseconds) {
  char text[32];
  // 1234 milliseconds print as "1.234s"; snprintf cuts the text rather than overrun the buffer.
  std::snprintf(text, sizeof text, "%.3fs", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

}  // namespace

Net prepare_net(ParsedNet& parsed, const PrepareOptions& options, NetFlags& flags, std::ostream& err) {
  std::vector<NetNode*> places;
  std::vector<NetNode*> transitions;
  walk_name_dictionary(parsed.names, places, transitions, flags.has_relations);

  Net net;
  net.transition_names = number_nodes(transitions);
  net.transition_labels = quote_name_list(transitions, options.merge_transition_labels ? 1 : 0);
  // Places are numbered apart from transitions, so both index ranges start at 0.
  net.place_names = number_nodes(places);
  net.place_labels = quote_name_list(places, options.merge_place_labels ? 1 : 0);

  net.intervals = prepare_intervals(transitions, options, flags, err);

  const std::size_t n = transitions.size();
  ConditionTables tables;
  tables.input_conditions.reserve(n);
  tables.stopwatch_conditions.reserve(n);
  net.pre.reserve(n);
  net.delta.reserve(n);
  for (std::size_t t = 0; t < n; ++t) {
    const TransitionNode& node = transition_node(*transitions[t]);
    // Each pass adds one entry to all four per-transition tables, so index t means the same
    // transition in each. Either overflow ends in Bye, so no caller receives a Net with short
    // tables.
    try {
      const std::vector<PlaceInputArcs> merged = merge_input_arcs(node.inputs);
      const SparseMarking post = merge_output_arcs(node.outputs);
      net.pre.push_back(pre_vector(merged));
      // Reads the pre row pushed just above, so these two pushes cannot change places.
      net.delta.push_back(sparse_difference(net.pre.back(), post));
      tables.input_conditions.push_back(build_input_conditions(merged, flags.has_inhibitor));
      tables.stopwatch_conditions.push_back(
          build_stopwatch_conditions(merged, flags.has_stopwatch, flags.has_inhibitor));
    } catch (const WeightOverflow&) {
      report_weight_overflow(net.transition_names[t], err);
    } catch (const CountOverflow&) {
      report_weight_overflow(net.transition_names[t], err);
    }
  }
  net.initial_marking = initial_marking_of(places);

  std::string net_name = parsed.name.empty() ? std::string("noname") : quote_name(parsed.name);

  // Under -pr this first call writes the warning and clears has_relations, so the two calls below
  // return empty rows without repeating it.
  net.priority_relation = build_transition_relation(RelationKind::Priority, transitions, net.transition_names,
                                                    options, flags, err);
  net.disabling_relation = build_transition_relation(RelationKind::Disabling, transitions,
                                                     net.transition_names, options, flags, err);
  net.enabling_relation = build_transition_relation(RelationKind::Enabling, transitions, net.transition_names,
                                                    options, flags, err);

  // Takes over the tables and the name; both are read only from the result afterwards.
  ForgettingResult forgotten = apply_forgetting_options(std::move(tables), std::move(net_name),
                                                        net.transition_names, options, flags, err);
  net.data_module = std::move(forgotten.data_module);
  net.net_name = std::move(forgotten.net_name);
  net.stopwatch_conditions = std::move(forgotten.conditions.stopwatch_conditions);
  net.input_conditions = std::move(forgotten.conditions.input_conditions);

  // Taken last, so the figure covers reading and the whole of this stage.
  flags.reading_time =
      format_cpu_seconds(process_cpu_milliseconds() - options.reading_start_cpu_milliseconds);
  return net;
}

}  // namespace vesk
