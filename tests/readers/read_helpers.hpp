#pragma once
// Reads a net from a text through the reading stage and shows the net under
// construction as text, one node per line in name order:
//   pl NAME [: LABEL] (MARKING)
//   tr NAME [: LABEL] INTERVAL in[ARCS] out[ARCS] rel[RELATIONS]
// Arc and relation lists are shown in list order (newest first). An input
// arc is NAME, its kind suffix ("*", "?", "?-", "!", "!-"; "^0", "^1" for the
// transition kinds) and its weight; a relation is KIND:NAME.
#include <sstream>
#include <string>
#include <string_view>

#include "net/failures.hpp"
#include "net/parsed_net.hpp"
#include "readers/read_net.hpp"

namespace vesk::readers::test {

inline std::string show_bound(TimeBound b) { return std::to_string(bound_value(b)); }

inline std::string show_interval(const TimeInterval& interval) {
  std::string text = bound_is_open(interval.lower) ? "]" : "[";
  text += show_bound(interval.lower) + ",";
  if (!interval.upper) return text + "w[";
  return text + show_bound(*interval.upper) + (bound_is_open(*interval.upper) ? "[" : "]");
}

inline std::string arc_suffix(ArcKind kind) {
  switch (kind) {
    case ArcKind::Enabling: return "^0";
    case ArcKind::Disabling: return "^1";
    case ArcKind::StopwatchInhibitor: return "!-";
    case ArcKind::Stopwatch: return "!";
    case ArcKind::Inhibitor: return "?-";
    case ArcKind::Test: return "?";
    case ArcKind::Ordinary: return "*";
  }
  return "#";
}

inline std::string show_net(const ParsedNet& net) {
  std::ostringstream out;
  if (!net.name.empty()) out << "net " << net.name << '\n';
  net.names.for_each_ascending([&](const NetNode& node) {
    const std::string label = node.label.empty() ? "" : " : " + node.label;
    if (is_place(node)) {
      out << "pl " << node.name << label << " (" << place_node(node).marking << ")\n";
      return;
    }
    const TransitionNode& t = transition_node(node);
    out << "tr " << node.name << label << ' ' << show_interval(t.interval) << " in[";
    for (auto it = t.inputs.rbegin(); it != t.inputs.rend(); ++it) {
      out << (it == t.inputs.rbegin() ? "" : " ") << it->node->name << arc_suffix(it->spec.kind)
          << it->spec.weight;
    }
    out << "] out[";
    for (auto it = t.outputs.rbegin(); it != t.outputs.rend(); ++it) {
      out << (it == t.outputs.rbegin() ? "" : " ") << it->node->name << '*' << it->weight;
    }
    out << "] rel[";
    for (auto it = t.relations.rbegin(); it != t.relations.rend(); ++it) {
      out << (it == t.relations.rbegin() ? "" : " ") << static_cast<int>(it->kind) << ':' << it->target->name;
    }
    out << "]\n";
  });
  return out.str();
}

struct ReadOutcome {
  bool ok = false;
  std::string net;  // show_net of the result when ok
  std::string err;  // everything written on the error stream
};

inline ReadOutcome read_text(InputNotation notation, std::string_view text) {
  std::istringstream input{std::string(text)};
  std::ostringstream err;
  ReadOutcome outcome;
  try {
    const ParsedNet net = read_input_net(notation, input, "", err);
    outcome.ok = true;
    outcome.net = show_net(net);
  } catch (const Bye&) {
    outcome.ok = false;
  }
  outcome.err = err.str();
  return outcome;
}

}  // namespace vesk::readers::test
