#pragma once
// The stored graph of a construction, apart from what its states carry:
// per state the link, cursor ("low") and component cells and where its
// edges begin (a byte and a half per state, see edge_begins.hpp); per edge
// the target and the transition label (in one word while the state numbers
// leave room beside the label, then apart, the label in the narrowest width
// that numbers every transition). Everything lives in flat arenas
// indexed by 32-bit state numbers; a state's number is its index, handed out
// in creation order from 0.
//
// What a state is (a packed marking, a marking with a data word, a class)
// is the payload, a parameter of StateGraph: the payload keeps one slot per
// state in its own arena, appended with the state, so that a store reads a
// state's key without touching the graph cells. A data state of a net with a
// data module is a payload of a 64-bit data word beside the packed marking
// in the same slot.
//
// GraphArena satisfies graph::StoredGraphView, so the searches, the walker,
// the liveness flags, the listings and the LTS writers read it directly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "graph/edge_begins.hpp"
#include "graph/mapped_array.hpp"

namespace vesk::graph {

using StateIndex = std::uint32_t;
inline constexpr StateIndex no_state = 0xffffffffu;
// Edge targets that are not states.
inline constexpr StateIndex unexplored_target = 0xffffffffu;
inline constexpr StateIndex not_fireable_target = 0xfffffffeu;

class GraphArena {
 public:
  using State = StateIndex;

  explicit GraphArena(std::uint32_t transition_count);
  GraphArena(const GraphArena&) = delete;
  GraphArena& operator=(const GraphArena&) = delete;

  // ---- the stored-graph view ------------------------------------------------
  bool is_state(State s) const { return s < slots_; }
  State none() const { return no_state; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return slots_; }

  State link(State s) const { return links_dropped_ ? no_state : links_[s]; }
  // s < slot_count(). No branch around the prefetch: the compiler drops a
  // call whose only effect is a prefetch under a condition.
  void prefetch_link(State s) const { __builtin_prefetch(links_.data() + (links_dropped_ ? 0 : s)); }
  void set_link(State s, State t) {
    if (links_dropped_) {
      if (t == no_state) return;
      restore_links();
    }
    links_[s] = t;
  }
  // The link cells as one array, for a pass that uses them as scratch
  // cells of its own (none is 0xffffffff).
  State* link_cells() {
    if (links_dropped_) restore_links();
    return links_.data();
  }
  // Returns the memory of the link cells while no link needs to be kept:
  // every link, of the states there are and of those added, reads none
  // until one is set to a state, when they are all back as none.
  void drop_links() {
    links_.clear();
    links_dropped_ = true;
  }

  // The state's mutable number cell ("low"): its own number until a search
  // or a pass writes it.
  std::int32_t cursor(State s) const { return lows_.empty() ? static_cast<std::int32_t>(s) : lows_[s]; }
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
  // The component cells as one array, for a pass that numbers every
  // component at once and may use them as scratch cells meanwhile; null
  // once a component has been set some other way.
  std::int32_t* fresh_component_cells() {
    if (!components_.empty()) return nullptr;
    allocate_components();
    return components_.data();
  }

  std::int32_t number(State s) const { return static_cast<std::int32_t>(s); }
  // The number under which outputs show the state: its cursor when the
  // construction numbers compactly (a refined graph, or class inclusion
  // with compact numbering), else its number.
  std::int32_t state_number(State s) const { return number_by_cursor_ ? cursor(s) : number(s); }
  void set_number_by_cursor(bool on) { number_by_cursor_ = on; }
  bool number_by_cursor() const { return number_by_cursor_; }

  // A state never expanded has no edges; without kept edges, only the last
  // state expanded has them.
  [[gnu::always_inline]] std::size_t edge_count(State s) const {
    if (!keep_edges_) return s + 1 == expanded_ ? targets_.size() : 0;
    return s < expanded_ ? begins_.count(s) : 0;
  }
  [[gnu::always_inline]] std::int32_t edge_label(State s, std::size_t i) const {
    return edge_label_at(static_cast<std::uint32_t>(edge_position(s, i)));
  }
  // unexplored_target or not_fireable_target when the edge has no state.
  [[gnu::always_inline]] State edge_target(State s, std::size_t i) const {
    const State v = targets_[edge_position(s, i)];
    return packed_ ? unpacked_target(v >> label_bits_) : v;
  }
  bool edge_pending(State s, std::size_t i) const { return edge_target(s, i) == unexplored_target; }
  // Starts loading the edge targets of s, for a walk about to visit s.
  void prefetch_edges(State s) const {
    if (keep_edges_ && s < expanded_) begins_.prefetch(s);
  }
  bool edge_not_fireable(State s, std::size_t i) const { return edge_target(s, i) == not_fireable_target; }

  // The edges as raw words, for a pass that reads every edge: the edges of
  // s are the words at positions [first, end) of edge_words(), and a word's
  // target is word >> edge_target_shift(), no state when it is not below
  // slot_count(); the label of the edge at a position is edge_label_at.
  // Stays valid until the next expansion.
  struct EdgeRange {
    std::uint32_t first;
    std::uint32_t end;
  };
  [[gnu::always_inline]] EdgeRange edge_range(State s) const {
    if (!keep_edges_) return {0, s + 1 == expanded_ ? static_cast<std::uint32_t>(targets_.size()) : 0};
    if (s >= expanded_) return EdgeRange{0, 0};
    const EdgeBegins::Range r = begins_.range(s);
    return EdgeRange{r.first, r.end};
  }
  const State* edge_words() const { return targets_.data(); }
  std::uint32_t edge_target_shift() const { return packed_ ? label_bits_ : 0; }
  // A graph that reads its labels otherwise defines its own edge_label_at,
  // and edge_label through it.
  [[gnu::always_inline]] std::int32_t edge_label_at(std::uint32_t pos) const {
    return packed_ ? static_cast<std::int32_t>(targets_[pos] & label_mask_) : label_at(pos);
  }

  std::uint32_t transition_count() const { return transition_count_; }

  // ---- building -----------------------------------------------------------
  // Gives s its edge array, one unexplored edge per transition in order.
  // States are expanded in number order; a state skipped over keeps no edges.
  void expand_state(State s, std::span<const std::int32_t> transitions);
  void set_edge_target(State s, std::size_t i, State target) {
    State& cell = targets_[edge_position(s, i)];
    cell = packed_ ? (packed_target(target) << label_bits_) | (cell & label_mask_) : target;
  }
  std::uint64_t stored_edge_count() const { return targets_.size(); }
  // The position of the first edge of s (expanded) among all stored edges,
  // for arrays that a graph keeps beside its edges.
  std::uint64_t edge_position(State s) const { return begins_.begin(s); }

  // A construction whose edges nobody reads once they are fired (their
  // number is counted by the search) keeps only those of the state being
  // expanded: each expansion replaces the previous one's. Call before the
  // first expansion.
  void keep_edges(bool on) { keep_edges_ = on; }
  bool edges_kept() const { return keep_edges_; }

  // Bytes held by the arrays of the arenas.
  std::uint64_t space_size() const;

 protected:
  // Appends the cells of a new state with the given parent link; its
  // number is the new slot's index.
  State add_slot(State parent) {
    if (slots_ >= not_fireable_target) arena_full();
    // The two highest target fields are not states.
    if (packed_ && slots_ + 2 >= target_field_top()) unpack_edges();
    const State s = slots_;
    ++slots_;
    if (!links_dropped_) links_.push_back(parent);
    if (!lows_.empty()) lows_.push_back(static_cast<std::int32_t>(s));
    if (!components_.empty()) components_.push_back(-1);
    return s;
  }

 private:
  [[noreturn]] static void arena_full();
  // The state expanded last, whose edges an exploration fires, is found
  // without the index.
  [[gnu::always_inline]] std::size_t edge_position(State s, std::size_t i) const {
    if (!keep_edges_) return i;
    return (s + 1 == expanded_ ? last_begin_ : begins_.begin(s)) + i;
  }
  // Packed edges: the target in the high bits of one word, the label in
  // the low label_bits_; the two highest target fields stand for the two
  // targets that are not states.
  State target_field_top() const { return static_cast<State>(0xffffffffu >> label_bits_); }
  State packed_target(State t) const {
    if (t == unexplored_target) return target_field_top();
    if (t == not_fireable_target) return target_field_top() - 1;
    return t;
  }
  State unpacked_target(State field) const {
    if (field == target_field_top()) return unexplored_target;
    if (field == target_field_top() - 1) return not_fireable_target;
    return field;
  }
  // Stores target and label apart from now on (a state number would no
  // longer fit beside the label).
  void unpack_edges();
  void push_edge(std::int32_t t);
  void allocate_lows();
  void allocate_components();
  void restore_links();

  std::int32_t label_at(std::size_t pos) const;
  void push_label(std::int32_t t);

  std::uint32_t transition_count_ = 0;
  std::uint32_t slots_ = 0;
  MappedArray<State> links_;
  bool links_dropped_ = false;
  MappedArray<std::int32_t> lows_;        // allocated on first write
  MappedArray<std::int32_t> components_;  // allocated on first write
  bool number_by_cursor_ = false;

  // Edges of state s: begins_.count(s) from begins_.begin(s) on, for
  // s < expanded_; without kept edges, those of state expanded_ - 1 from 0 on.
  bool keep_edges_ = true;
  std::uint32_t expanded_ = 0;
  EdgeBegins begins_;
  std::uint32_t last_begin_ = 0;  // of state expanded_ - 1
  // While state numbers leave room, each edge is one word holding both
  // its target and its label; then targets_ holds targets alone and the
  // labels lie in the array of their width.
  MappedArray<State> targets_;
  bool packed_ = false;
  std::uint32_t label_bits_ = 0;
  State label_mask_ = 0;
  std::uint8_t label_bytes_ = 1;
  MappedArray<std::uint8_t> labels8_;
  MappedArray<std::uint16_t> labels16_;
  MappedArray<std::int32_t> labels32_;
};

inline std::int32_t GraphArena::label_at(std::size_t pos) const {
  switch (label_bytes_) {
    case 1: return labels8_[pos];
    case 2: return labels16_[pos];
    default: return labels32_[pos];
  }
}

// The arena with its states' payload. Payload::add(args...) appends the
// new state's slot; Payload::space_size() counts its bytes.
template <class Payload>
class StateGraph : public GraphArena {
 public:
  template <class... Args>
  StateGraph(std::uint32_t transition_count, Args&&... payload_args)
      : GraphArena(transition_count), payload_(std::forward<Args>(payload_args)...) {}

  Payload& payload() { return payload_; }
  const Payload& payload() const { return payload_; }

  // Appends a state with the given parent link and payload.
  template <class... Args>
  State add_state(State parent, Args&&... payload_args) {
    const State s = add_slot(parent);
    payload_.add(std::forward<Args>(payload_args)...);
    return s;
  }

  // Bytes held by the graph, its arenas and its payload.
  std::uint64_t space_size() const {
    return sizeof(*this) + GraphArena::space_size() + payload_.space_size();
  }

 private:
  Payload payload_;
};

}  // namespace vesk::graph
