#pragma once
// The graph of one marking-based construction: its states (markings), their
// successor edges and the mutable cells that the builders, the passes and
// the report's walks use. Everything lives in flat arenas indexed by
// 32-bit state numbers; a state's number is its index, handed out in
// creation order from 0 (a stopping-test witness takes a number too).
//
// While the construction runs, each state's slot in the node arena also holds
// the two links of the store's search tree in front of its marking words;
// release_tree() drops them and compacts the slots to the markings alone.
//
// The class satisfies graph::StoredGraphView, so the walker, the liveness
// flags, the listings and the LTS writers read it directly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/marking/mapped_array.hpp"
#include "explore/marking/marking_layout.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

using StateIndex = std::uint32_t;
inline constexpr StateIndex no_state = 0xffffffffu;
// Edge targets that are not states.
inline constexpr StateIndex unexplored_target = 0xffffffffu;
inline constexpr StateIndex not_fireable_target = 0xfffffffeu;

class TreeAccess;

class MarkingGraph {
 public:
  using State = StateIndex;

  MarkingGraph(std::uint32_t place_count, std::uint32_t transition_count);
  MarkingGraph(const MarkingGraph&) = delete;
  MarkingGraph& operator=(const MarkingGraph&) = delete;

  // ---- the stored-graph view ------------------------------------------------
  bool is_state(State s) const { return s < slots_; }
  State none() const { return no_state; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return slots_; }

  State link(State s) const { return links_[s]; }
  void set_link(State s, State t) { links_[s] = t; }

  // The state's mutable number cell ("low"): its own number until a builder
  // or a pass writes it.
  std::int32_t cursor(State s) const {
    return lows_.empty() ? static_cast<std::int32_t>(s) : lows_[s];
  }
  void set_cursor(State s, std::int32_t v) {
    if (lows_.empty()) allocate_lows();
    lows_[s] = v;
  }

  // -1 while unset.
  std::int32_t component(State s) const { return components_.empty() ? -1 : components_[s]; }
  void set_component(State s, std::int32_t c) {
    if (components_.empty()) allocate_components();
    components_[s] = c;
  }

  std::int32_t number(State s) const { return static_cast<std::int32_t>(s); }
  // The number under which outputs show the state: its cursor when the
  // construction numbers compactly (mode family -U, or class inclusion with
  // compact numbering), else its number.
  std::int32_t state_number(State s) const { return number_by_cursor_ ? cursor(s) : number(s); }
  void set_number_by_cursor(bool on) { number_by_cursor_ = on; }
  bool number_by_cursor() const { return number_by_cursor_; }

  // A state never expanded has no edges.
  std::size_t edge_count(State s) const {
    return s < expanded_ ? edge_begin_[s + 1] - edge_begin_[s] : 0;
  }
  std::int32_t edge_label(State s, std::size_t i) const { return label_at(edge_begin_[s] + i); }
  // unexplored_target or not_fireable_target when the edge has no state.
  State edge_target(State s, std::size_t i) const { return targets_[edge_begin_[s] + i]; }
  bool edge_pending(State s, std::size_t i) const {
    return edge_target(s, i) == unexplored_target;
  }
  bool edge_not_fireable(State s, std::size_t i) const {
    return edge_target(s, i) == not_fireable_target;
  }

  // ---- markings ---------------------------------------------------------------
  std::uint32_t place_count() const { return layout_.places(); }
  std::uint32_t transition_count() const { return transition_count_; }
  const MarkingLayout& layout() const { return layout_; }
  const std::uint32_t* marking_words(State s) const { return slot(s) + tree_words_; }
  std::int32_t marked_count(State s, std::uint32_t place) const {
    return layout_.get(marking_words(s), place);
  }
  // The marking as (place, count) cells in ascending place order.
  void marking_cells(State s, SparseMarking& out) const;
  SparseMarking marking(State s) const;

  // ---- building -----------------------------------------------------------
  // Appends a state with the given marking (in the current layout) and
  // parent link; its number is the new slot's index.
  State add_state(const std::uint32_t* words, State parent);

  // Gives s its edge array, one unexplored edge per transition in order.
  // States are expanded in number order; a state skipped over keeps no edges.
  void expand_state(State s, std::span<const std::int32_t> transitions);
  void set_edge_target(State s, std::size_t i, State target) {
    targets_[edge_begin_[s] + i] = target;
  }
  std::uint64_t stored_edge_count() const { return targets_.size(); }

  // Re-encodes every stored marking with wider lanes (bits > current).
  void widen(std::uint32_t lane_bits);

  // Drops the search tree's links from the node arena (in place, so memory
  // never grows meanwhile).
  void release_tree();
  bool has_tree() const { return tree_words_ != 0; }
  // Adds or drops the link words of every slot (a store that keeps its
  // tree aside until it is needed starts without them).
  void set_tree_links(bool on);

  // Bytes held by all arenas of the graph and its tree.
  std::uint64_t space_size() const;

 private:
  friend class TreeAccess;
  std::uint32_t* slot(State s) { return slots_words_.data() + std::size_t{s} * stride(); }
  const std::uint32_t* slot(State s) const {
    return slots_words_.data() + std::size_t{s} * stride();
  }
  std::uint32_t stride() const { return tree_words_ + layout_.words(); }
  void rebuild_slots(std::uint32_t tree_words, const MarkingLayout& layout);
  void allocate_lows();
  void allocate_components();
  std::int32_t label_at(std::size_t pos) const;
  void push_label(std::int32_t t);

  MarkingLayout layout_;
  std::uint32_t transition_count_ = 0;
  std::uint32_t tree_words_ = 2;  // left and right links while the tree lives
  std::uint32_t slots_ = 0;
  MappedArray<std::uint32_t> slots_words_{true};  // per state: tree links, then marking

  MappedArray<std::uint8_t> heights_;  // tree heights, 0 outside the tree
  MappedArray<State> links_;
  MappedArray<std::int32_t> lows_;        // allocated on first write
  MappedArray<std::int32_t> components_;  // allocated on first write
  bool number_by_cursor_ = false;

  // Edges of state s: [edge_begin_[s], edge_begin_[s + 1]) for s < expanded_.
  std::uint32_t expanded_ = 0;
  MappedArray<std::uint32_t> edge_begin_;
  MappedArray<State> targets_;
  // Transition labels, in the narrowest width that numbers every transition.
  std::uint8_t label_bytes_ = 1;
  MappedArray<std::uint8_t> labels8_;
  MappedArray<std::uint16_t> labels16_;
  MappedArray<std::int32_t> labels32_;
};

inline std::int32_t MarkingGraph::label_at(std::size_t pos) const {
  switch (label_bytes_) {
    case 1: return labels8_[pos];
    case 2: return labels16_[pos];
    default: return labels32_[pos];
  }
}

}  // namespace vesk::marking
