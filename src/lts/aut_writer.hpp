#pragma once
// The .aut writer: the header "des(0,edges,states)" and per state its
// lines "(source,"label",target)": a state-property loop ("S." items) when
// the state has properties, a wait loop "*" when it is divergent and the
// wait property is on, then one line per stored edge, labelled with its
// transition or step ("E." items from a state with a property loop, "i"
// without items). The header's edge count adds the loops, counted by the
// same rules before the header is written.
#include <cstdint>
#include <string>
#include <vector>

#include "graph/stored_graph_walk.hpp"
#include "lts/lts_error.hpp"
#include "lts/lts_graph.hpp"
#include "lts/lts_labels.hpp"
#include "lts/state_properties.hpp"
#include "lts/text_output.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

// The loops that the state lines add to the stored edges: one per state
// with properties (state properties on), one per divergent state (wait
// property on). A walk counts them unless the run's cells answer for every
// state at once.
template <class G, class P>
std::int64_t aut_loop_count(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings,
                            const DivergenceCells& cells, graph::WalkOrder order) {
  const bool properties = encodings.state_encoding > 0;
  std::int64_t loops = 0;
  bool count_waits = false;
  if (encodings.wait_props) {
    if (cells.untimed) {
      loops += g.state_count;
    } else {
      count_waits = !cells.bounded;
    }
  }
  if (!properties && !count_waits) return loops;
  const P& p = *g.properties;
  graph::emit_stored_graph(*g.graph, g.root, order, [&](typename G::State s) {
    if (properties && p.has_state_pairs(s)) ++loops;
    if (count_waits && p.can_wait(s)) ++loops;
  });
  return loops;
}

// The lines of one state, for .aut and .bcg alike: `line(source, label,
// target)` receives each, in file order.
template <class G, class P>
class StateLoopLabels {
 public:
  using State = typename G::State;
  StateLoopLabels(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const DivergenceCells& cells,
                  std::string_view edge_prefix)
      : g_(&g),
        encodings_(encodings),
        cells_(cells),
        names_(*g.net, encodings.labelled_states, encodings.labelled_transitions),
        texts_(names_, encodings.transition_encoding, edge_prefix),
        edge_prefix_(edge_prefix) {}

  template <class Line>
  void write(State s, Line&& line) {
    const G& graph = *g_->graph;
    const P& p = *g_->properties;
    const std::int32_t n = graph.state_number(s);
    bool observed = false;
    if (encodings_.state_encoding > 0) {
      p.state_pairs(s, pairs_);
      items_.clear();
      append_label_items(pairs_, encodings_.state_encoding, names_, NameSide::state, items_);
      if (!items_.empty()) {
        observed = true;
        label_.clear();
        append_transition_label(items_, "S.", label_);
        line(n, std::string_view(label_), n);
      }
    }
    if (encodings_.wait_props && divergent(cells_, p, s)) line(n, std::string_view("*"), n);
    const std::size_t count = graph.edge_count(s);
    for (std::size_t i = 0; i < count; ++i) {
      const State t = graph.edge_target(s, i);
      if (!graph.is_state(t)) continue;
      line(n, std::string_view(edge_label(s, i, observed)), graph.state_number(t));
    }
  }

 private:
  const std::string& edge_label(State s, std::size_t i, bool observed) {
    const P& p = *g_->properties;
    if constexpr (SingleLabelEdges<P, G>) {
      return texts_.text(p.edge_column(s, i), observed);
    } else {
      label_.clear();
      if (encodings_.transition_encoding > 0) {
        p.edge_pairs(s, i, pairs_);
        items_.clear();
        append_label_items(pairs_, encodings_.transition_encoding, names_, NameSide::edge, items_);
      } else {
        items_.clear();
      }
      append_transition_label(items_, observed ? edge_prefix_ : std::string_view(), label_);
      return label_;
    }
  }

  LtsGraph<G, P>* g_;
  ResolvedPropertyEncodings encodings_;
  DivergenceCells cells_;
  LtsNames names_;
  EdgeLabelTexts texts_;
  std::string_view edge_prefix_;
  IndexMultiset pairs_;
  std::vector<LabelItem> items_;
  std::string label_;
};

template <class G, class P>
void write_aut(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const LtsRun& run) {
  const DivergenceCells cells = run.divergence();
  const std::int64_t loops = aut_loop_count(g, encodings, cells, run.order());
  StateLoopLabels<G, P> labels(g, encodings, cells, "E.");
  TextOutput out(*run.output, run.file_name());
  out.put("des(0,").put_int(loops + g.edge_count).put(',').put_int(g.state_count).put(")\n");
  graph::emit_stored_graph(*g.graph, g.root, run.order(), [&](typename G::State s) {
    labels.write(s, [&](std::int32_t source, std::string_view label, std::int32_t target) {
      out.put('(').put_int(source).put(",\"").put(label).put("\",").put_int(target).put(")\n");
    });
  });
  out.finish();
}

}  // namespace vesk::lts
