#pragma once
// The .ktz writer. The file is one gzip stream holding: "KTS0011", the
// state and edge counts (8 bytes each), the number of state sections and
// their sizes, the number of edge sections and their sizes (4-byte counts,
// 8-byte sizes), then the creation comment, the record encoding, the net's
// name, the sections (name, flags code, column names), one record per state
// in walk order, and a zero byte.
//
// State sections: "L" lists the computed kinds "scc", "div", "sub" that the
// run asks for; "S" the columns of the state properties (-sp above 0). The
// edge section "E" names the transitions or their labels (-tp above 0).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "graph/stored_graph_walk.hpp"
#include "lts/ktz_bytes.hpp"
#include "lts/ktz_output.hpp"
#include "lts/ktz_records.hpp"
#include "lts/lts_error.hpp"
#include "lts/lts_graph.hpp"
#include "lts/lts_labels.hpp"
#include "lts/state_properties.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

struct KtzSection {
  std::string name;
  KtzSectionFlags flags;
  std::vector<std::string> names;
  std::int64_t size = 0;
};

// The layout of one .ktz output, settled before the file is opened.
struct KtzLayout {
  std::vector<KtzSection> state_sections;  // "L" then "S", each when present
  std::vector<KtzSection> edge_sections;   // "E" when present
  // Columns of the computed kinds in "L", -1 when not listed.
  std::int32_t scc_column = -1;
  std::int32_t div_column = -1;
  std::int32_t sub_column = -1;
  bool has_kinds = false;
  bool state_properties = false;  // an "S" item per record
  bool edge_labels = false;       // a label item per edge
  bool number_markings = false;   // "S" items numbered after their first record
  bool number_labels = false;     // labels numbered as whole sets, not by column
  std::int32_t record_encoding = 2;
  std::string net_name;  // unquoted
};

KtzLayout ktz_layout(const Net& net, const ResolvedPropertyEncodings& encodings, const LtsSettings& settings,
                     const ExplorationOutcome& outcome, std::int64_t state_count, bool single_label_edges);

// "Created Mon Jan 02 15:04:05 2006 by VESK version 3.2.0", the local time
// in the C locale's names.
std::string ktz_creation_comment(std::time_t now);

// Everything from the magic to the last section.
void write_ktz_header(KtzOutput& out, const KtzLayout& layout, std::int64_t state_count,
                      std::int64_t edge_count);

template <class G, class P>
class KtzRecords {
 public:
  using State = typename G::State;
  KtzRecords(LtsGraph<G, P>& g, const KtzLayout& layout, const DivergenceCells& cells)
      : g_(&g),
        layout_(&layout),
        cells_(cells),
        encoder_(layout.record_encoding),
        cache_(g.net->transition_count()) {
    for (const KtzSection& s : layout.state_sections) state_flags_.push_back(s.flags);
    const auto columns = static_cast<std::int32_t>(g.net->transition_count());
    for (std::int32_t c = 0; c < columns; ++c) column_pairs_.push_back({1, c});
  }

  void write(State s, KtzOutput& out) {
    const G& graph = *g_->graph;
    const P& p = *g_->properties;
    KtzItem items[2];
    std::size_t item_count = 0;
    if (layout_->has_kinds) items[item_count++] = KtzItem{-1, kinds(s)};
    if (layout_->state_properties) {
      p.state_pairs(s, marking_);
      bool added = true;
      const std::uint32_t k = layout_->number_markings ? markings_.number(marking_, added) : 0;
      items[item_count++] = added ? KtzItem{-1, marking_} : KtzItem{k, {}};
    }
    collect_edges(s);
    encoder_.write(out.bytes(), graph.state_number(s), {items, item_count}, state_flags_, edges_,
                   layout_->edge_labels);
    out.written();
  }

 private:
  std::span<const IndexEntry> kinds(State s) {
    const G& graph = *g_->graph;
    kinds_.clear();
    if (layout_->scc_column >= 0) {
      const std::int32_t c = graph.component(s);
      if (c < 0) throw InternalError("a state without its component in a .ktz output, please report it");
      if (c != 0) kinds_.push_back({c, layout_->scc_column});
    }
    if (layout_->div_column >= 0 && divergent(cells_, *g_->properties, s))
      kinds_.push_back({1, layout_->div_column});
    if (layout_->sub_column >= 0) {
      const std::size_t count = graph.edge_count(s);
      for (std::size_t i = 0; i < count; ++i) {
        if (graph.edge_pending(s, i)) {
          kinds_.push_back({1, layout_->sub_column});
          break;
        }
      }
    }
    return kinds_;
  }

  // The edges with stored targets, ascending by target number; edges to one
  // target in the reverse of their stored order. Labels are numbered in this
  // order.
  void collect_edges(State s) {
    const G& graph = *g_->graph;
    const P& p = *g_->properties;
    order_.clear();
    const std::size_t count = graph.edge_count(s);
    for (std::size_t i = count; i-- > 0;) {
      const State t = graph.edge_target(s, i);
      if (!graph.is_state(t)) continue;
      const Pending e{graph.state_number(t), static_cast<std::uint32_t>(i)};
      std::size_t j = order_.size();
      order_.push_back(e);
      for (; j > 0 && order_[j - 1].target > e.target; --j) order_[j] = order_[j - 1];
      order_[j] = e;
    }
    edges_.resize(order_.size());
    if (!layout_->edge_labels) {
      for (std::size_t k = 0; k < order_.size(); ++k) edges_[k] = {order_[k].target, {}};
      return;
    }
    if constexpr (SingleLabelEdges<P, G>) {
      if (!layout_->number_labels) {
        for (std::size_t k = 0; k < order_.size(); ++k) {
          const std::int32_t column = p.edge_column(s, order_[k].edge);
          edges_[k] = {order_[k].target, cache_.item(column, column_pair(column))};
        }
        return;
      }
    }
    labels_.clear();
    label_starts_.clear();
    for (const Pending& e : order_) {
      label_starts_.push_back(labels_.size());
      p.edge_pairs(s, e.edge, pairs_);
      labels_.insert(labels_.end(), pairs_.begin(), pairs_.end());
    }
    label_starts_.push_back(labels_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const std::span<const IndexEntry> label{labels_.data() + label_starts_[k],
                                              labels_.data() + label_starts_[k + 1]};
      bool added = false;
      const std::uint32_t number = labels_numbered_.number(label, added);
      edges_[k] = {order_[k].target, added ? KtzItem{-1, label} : KtzItem{number, {}}};
    }
  }

  // The label set {(1, column)} of a one-transition edge.
  std::span<const IndexEntry> column_pair(std::int32_t column) {
    if (column < 0) return {};
    const auto c = static_cast<std::size_t>(column);
    if (c >= column_pairs_.size()) return {};  // the cache refuses such a column
    return {column_pairs_.data() + c, 1};
  }

  struct Pending {
    std::int64_t target;
    std::uint32_t edge;
  };

  LtsGraph<G, P>* g_;
  const KtzLayout* layout_;
  DivergenceCells cells_;
  KtzRecordEncoder encoder_;
  KtzSetTable markings_;
  KtzSetTable labels_numbered_;
  KtzLabelCache cache_;
  std::vector<KtzSectionFlags> state_flags_;
  IndexMultiset marking_;
  IndexMultiset kinds_;
  IndexMultiset pairs_;
  std::vector<Pending> order_;
  std::vector<IndexEntry> labels_;
  std::vector<IndexEntry> column_pairs_;
  std::vector<std::size_t> label_starts_;
  std::vector<KtzEdge> edges_;
};

template <class G, class P>
void write_ktz(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const LtsRun& run) {
  const KtzLayout layout =
      ktz_layout(*g.net, encodings, *run.settings, run.outcome, g.state_count, SingleLabelEdges<P, G>);
  KtzRecords<G, P> records(g, layout, run.divergence());
  // The text stream hands over what it holds before the compressed bytes
  // take the same file or descriptor.
  run.output->flush();
  KtzOutput out(run.file_name());
  try {
    write_ktz_header(out, layout, g.state_count, g.edge_count);
    graph::emit_stored_graph(*g.graph, g.root, run.order(),
                             [&](typename G::State s) { records.write(s, out); });
  } catch (const LtsWriteError&) {
    // The partial file still ends as a complete stream.
    try {
      out.bytes().byte(0);
      out.finish();
    } catch (const LtsWriteError&) {
    }
    throw;
  }
  out.bytes().byte(0);
  out.finish();
}

}  // namespace vesk::lts
