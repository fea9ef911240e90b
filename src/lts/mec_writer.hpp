/*
 * Streams a stored graph as .mec text, one state block at a time. write_mec puts the header line,
 * lets the graph walk call MecBlocks::write for the states it visits, and adds the closing line. A
 * block asks the properties object for counted columns, turns them into items and then text
 * through the shared label helpers, and sends the result to the text output. One MecBlocks must
 * serve the whole file, since its edge counter runs on from state to state.
 */
#pragma once
// The .mec writer: "transition_system <net> < width = 0 >;", one block per
// state, "< initial = { 0 } >.". A block is the state's number with its
// properties, " |-", then its edge lines, each numbered from one counter
// for the whole file: the wait line to itself first when the state is
// divergent and the wait property is on, then one line per stored edge
// with the transition's properties.
#include <cstdint>
#include <string>
#include <vector>

#include "graph/stored_graph_walk.hpp"
#include "lts/lts_error.hpp"
#include "lts/lts_graph.hpp"
#include "lts/lts_labels.hpp"
#include "lts/mec_names.hpp"
#include "lts/state_properties.hpp"
#include "lts/text_output.hpp"
#include "net/net.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

template <class G, class P>
class MecBlocks {
 public:
  using State = typename G::State;
  MecBlocks(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const DivergenceCells& cells)
      : g_(&g),
        encodings_(encodings),
        cells_(cells),
        names_(*g.net, encodings.labelled_states, encodings.labelled_transitions) {
    // One text slot per edge column, sized once here so that references handed out by
    // edge_properties stay valid.
    if constexpr (SingleLabelEdges<P, G>) {
      column_texts_.resize(names_.edge_columns());
      column_built_.assign(names_.edge_columns(), 0);
    }
  }

  void write(State s, TextOutput& out) {
    const G& graph = *g_->graph;
    const P& p = *g_->properties;
    const std::int32_t n = graph.state_number(s);
    out.put_int(n);
    if (encodings_.state_encoding > 0) {
      // The edge loop may reuse these buffers for its own properties, so the state's text has to
      // be put out before that loop starts.
      p.state_pairs(s, pairs_);
      items_.clear();
      append_label_items(pairs_, encodings_.state_encoding, names_, NameSide::state, items_);
      text_.clear();
      append_mec_properties(items_, text_);
      if (!text_.empty()) out.put(" < property = ").put(text_).put(" > ");
    }
    out.put(" |-\n");
    bool first = true;
    // The separator goes ahead of a line, because the loop can't tell which edge is the last one
    // written. With two lines the second starts with a comma and newline, and the semicolon after
    // the loop closes the block.
    auto begin_line = [&](std::int32_t target) {
      out.put(first ? "\t" : ",\n\t");
      first = false;
      out.put_int(edge_counter_++).put(" -> ").put_int(target);
    };
    if (encodings_.wait_props && divergent(cells_, p, s)) {
      begin_line(n);
      out.put(" < property = __ > ");
    }
    const std::size_t count = graph.edge_count(s);
    for (std::size_t i = 0; i < count; ++i) {
      const State t = graph.edge_target(s, i);
      // Skipped before begin_line, so an edge without a stored target uses up no number and leaves
      // no gap in the count.
      if (!graph.is_state(t)) continue;
      begin_line(graph.state_number(t));
      const std::string& properties = edge_properties(s, i);
      if (!properties.empty()) out.put(" < property = ").put(properties).put(" > ");
    }
    out.put(first ? "\t;\n" : ";\n");
  }

 private:
  // The property text of an edge, "" without properties.
  const std::string& edge_properties(State s, std::size_t i) {
    const P& p = *g_->properties;
    if (encodings_.transition_encoding <= 0) return none_;
    if constexpr (SingleLabelEdges<P, G>) {
      const std::int32_t column = p.edge_column(s, i);
      if (column < 0) return none_;
      const auto c = static_cast<std::size_t>(column);
      if (c < column_built_.size() && column_built_[c]) return column_texts_[c];
      // edge_name throws for a column outside the table, which guards the indexing below. Count 1
      // fits encodings 1 to 3 alike, as each makes one item of it.
      const LabelItem item{1, names_.edge_name(column)};
      std::string& text = column_texts_[c];
      append_mec_properties({&item, 1}, text);
      column_built_[c] = 1;
      return text;
    } else {
      p.edge_pairs(s, i, pairs_);
      items_.clear();
      append_label_items(pairs_, encodings_.transition_encoding, names_, NameSide::edge, items_);
      text_.clear();
      append_mec_properties(items_, text_);
      return text_;
    }
  }

  LtsGraph<G, P>* g_;
  ResolvedPropertyEncodings encodings_;
  DivergenceCells cells_;
  LtsNames names_;
  std::int64_t edge_counter_ = 0;
  IndexMultiset pairs_;
  std::vector<LabelItem> items_;
  std::string text_;
  const std::string none_;
  std::vector<std::string> column_texts_;
  std::vector<std::uint8_t> column_built_;
};

template <class G, class P>
void write_mec(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const LtsRun& run) {
  MecBlocks<G, P> blocks(g, encodings, run.divergence());
  TextOutput out(*run.output, run.file_name());
  out.put("transition_system ").put(g.net->net_name).put(" < width = 0 >;\n");
  try {
    graph::emit_stored_graph(*g.graph, g.root, run.order(),
                             [&](typename G::State s) { blocks.write(s, out); });
  } catch (const LtsWriteError&) {
    // A refused name still ends the file with its last line.
    try {
      // A second write failure in here is swallowed, so that the rethrow below reports the first
      // one.
      out.put("< initial = { 0 } >.\n");
      out.finish();
    } catch (const LtsWriteError&) {
    }
    throw;
  }
  out.put("< initial = { 0 } >.\n");
  out.finish();
}

}  // namespace vesk::lts
