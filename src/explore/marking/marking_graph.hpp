#pragma once
// The graph of one marking-based construction: the graph arena (edges and
// the cells of the searches, passes and walks) with the packed markings as
// its payload.
//
// While the construction runs, each state's payload slot also holds the two
// links of the store's search tree in front of its marking words, so that
// the tree's descent reads a node's links and its key together;
// release_tree() drops them and compacts the slots to the markings alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/marking/marking_layout.hpp"
#include "graph/graph_arena.hpp"
#include "graph/mapped_array.hpp"
#include "modules/data_module.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

using StateIndex = graph::StateIndex;
inline constexpr StateIndex no_state = graph::no_state;
inline constexpr StateIndex unexplored_target = graph::unexplored_target;
inline constexpr StateIndex not_fireable_target = graph::not_fireable_target;

class TreeAccess;

// One slot per state: the tree links while the tree lives, then, for the
// data states of a net with a data module, the 64-bit data word, then the
// marking in the current layout (lanes start one bit wide and widen when a
// count needs it).
class MarkingSlots {
 public:
  explicit MarkingSlots(std::uint32_t place_count, bool data_states = false)
      : layout_(place_count, 1), data_words_(data_states ? 2 : 0) {}
  MarkingSlots(const MarkingSlots&) = delete;
  MarkingSlots& operator=(const MarkingSlots&) = delete;

  void add(const std::uint32_t* words, DataWord data = 0);

  const MarkingLayout& layout() const { return layout_; }
  const std::uint32_t* marking_words(StateIndex s) const { return slot(s) + tree_words_ + data_words_; }
  bool data_states() const { return data_words_ != 0; }
  // 0 for a state without data.
  DataWord data_word(StateIndex s) const {
    if (data_words_ == 0) return 0;
    const std::uint32_t* at = slot(s) + tree_words_;
    return DataWord{at[0]} | (DataWord{at[1]} << 32);
  }

  // Re-encodes every stored marking with wider lanes (bits > current).
  void widen(std::uint32_t lane_bits);
  // Drops the search tree's links (in place, so memory never grows meanwhile).
  void release_tree();
  bool has_tree() const { return tree_words_ != 0; }
  // Adds or drops the link words of every slot (a store that keeps its
  // tree aside until it is needed starts without them).
  void set_tree_links(bool on);

  std::uint64_t space_size() const { return slots_words_.bytes() + heights_.bytes(); }
  // Once no state is added any more.
  void release_slack() { slots_words_.release_slack(); }

 private:
  friend class TreeAccess;
  std::uint32_t* slot(StateIndex s) { return slots_words_.data() + std::size_t{s} * stride(); }
  const std::uint32_t* slot(StateIndex s) const { return slots_words_.data() + std::size_t{s} * stride(); }
  std::uint32_t stride() const { return tree_words_ + data_words_ + layout_.words(); }
  void rebuild_slots(std::uint32_t tree_words, const MarkingLayout& layout);

  MarkingLayout layout_;
  std::uint32_t tree_words_ = 2;  // left and right links while the tree lives
  std::uint32_t data_words_ = 0;  // 2 for data states
  std::uint32_t count_ = 0;
  graph::MappedArray<std::uint32_t> slots_words_{true};
  // Tree heights, 0 outside the tree; only while the slots hold links.
  graph::MappedArray<std::uint8_t> heights_;
};

class MarkingGraph : public graph::StateGraph<MarkingSlots> {
 public:
  // data_states: the states are data states (a data word beside each marking).
  MarkingGraph(std::uint32_t place_count, std::uint32_t transition_count, bool data_states = false)
      : StateGraph(transition_count, place_count, data_states) {}

  // ---- markings ---------------------------------------------------------------
  std::uint32_t place_count() const { return layout().places(); }
  const MarkingLayout& layout() const { return payload().layout(); }
  const std::uint32_t* marking_words(State s) const { return payload().marking_words(s); }
  std::int32_t marked_count(State s, std::uint32_t place) const {
    return layout().get(marking_words(s), place);
  }
  // The marking as (place, count) cells in ascending place order.
  void marking_cells(State s, SparseMarking& out) const;
  SparseMarking marking(State s) const;

  // Appends a state with the given marking (in the current layout) and
  // parent link; its number is the new slot's index.
  State add_state(const std::uint32_t* words, State parent, DataWord data = 0) {
    return StateGraph::add_state(parent, words, data);
  }
  bool data_states() const { return payload().data_states(); }
  DataWord data_word(State s) const { return payload().data_word(s); }

  void widen(std::uint32_t lane_bits) { payload().widen(lane_bits); }
  void release_tree() { payload().release_tree(); }
  bool has_tree() const { return payload().has_tree(); }
  void set_tree_links(bool on) { payload().set_tree_links(on); }
  // Returns the unused end of the markings' arena, before the passes over a
  // complete graph.
  void release_slack() { payload().release_slack(); }
};

}  // namespace vesk::marking
