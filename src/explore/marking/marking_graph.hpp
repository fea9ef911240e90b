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
#include "net/marking.hpp"

namespace vesk::marking {

using StateIndex = graph::StateIndex;
inline constexpr StateIndex no_state = graph::no_state;
inline constexpr StateIndex unexplored_target = graph::unexplored_target;
inline constexpr StateIndex not_fireable_target = graph::not_fireable_target;

class TreeAccess;

// One slot per state: the tree links while the tree lives, then the
// marking in the current layout (lanes start one bit wide and widen when a
// count needs it).
class MarkingSlots {
 public:
  explicit MarkingSlots(std::uint32_t place_count) : layout_(place_count, 1) {}
  MarkingSlots(const MarkingSlots&) = delete;
  MarkingSlots& operator=(const MarkingSlots&) = delete;

  void add(const std::uint32_t* words);

  const MarkingLayout& layout() const { return layout_; }
  const std::uint32_t* marking_words(StateIndex s) const { return slot(s) + tree_words_; }

  // Re-encodes every stored marking with wider lanes (bits > current).
  void widen(std::uint32_t lane_bits);
  // Drops the search tree's links (in place, so memory never grows meanwhile).
  void release_tree();
  bool has_tree() const { return tree_words_ != 0; }
  // Adds or drops the link words of every slot (a store that keeps its
  // tree aside until it is needed starts without them).
  void set_tree_links(bool on);

  std::uint64_t space_size() const { return slots_words_.bytes() + heights_.bytes(); }

 private:
  friend class TreeAccess;
  std::uint32_t* slot(StateIndex s) { return slots_words_.data() + std::size_t{s} * stride(); }
  const std::uint32_t* slot(StateIndex s) const { return slots_words_.data() + std::size_t{s} * stride(); }
  std::uint32_t stride() const { return tree_words_ + layout_.words(); }
  void rebuild_slots(std::uint32_t tree_words, const MarkingLayout& layout);

  MarkingLayout layout_;
  std::uint32_t tree_words_ = 2;  // left and right links while the tree lives
  std::uint32_t count_ = 0;
  graph::MappedArray<std::uint32_t> slots_words_{true};
  // Tree heights, 0 outside the tree; only while the slots hold links.
  graph::MappedArray<std::uint8_t> heights_;
};

class MarkingGraph : public graph::StateGraph<MarkingSlots> {
 public:
  MarkingGraph(std::uint32_t place_count, std::uint32_t transition_count)
      : StateGraph(transition_count, place_count) {}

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
  State add_state(const std::uint32_t* words, State parent) { return StateGraph::add_state(parent, words); }

  void widen(std::uint32_t lane_bits) { payload().widen(lane_bits); }
  void release_tree() { payload().release_tree(); }
  bool has_tree() const { return payload().has_tree(); }
  void set_tree_links(bool on) { payload().set_tree_links(on); }
};

}  // namespace vesk::marking
