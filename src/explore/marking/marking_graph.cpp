#include "explore/marking/marking_graph.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "net/failures.hpp"

namespace vesk::marking {

// Lanes start one bit wide and widen when a count needs it.
MarkingGraph::MarkingGraph(std::uint32_t place_count, std::uint32_t transition_count)
    : layout_(place_count, 1), transition_count_(transition_count) {
  label_bytes_ = transition_count <= 0x100u ? 1 : transition_count <= 0x10000u ? 2 : 4;
  edge_begin_.push_back(0);
}

void MarkingGraph::marking_cells(State s, SparseMarking& out) const {
  out.clear();
  const std::uint32_t* w = marking_words(s);
  for (std::uint32_t p = 0; p < layout_.places(); ++p) {
    const std::int32_t c = layout_.get(w, p);
    if (c != 0) out.push_back(MarkingCell{static_cast<PlaceIndex>(p), c});
  }
}

SparseMarking MarkingGraph::marking(State s) const {
  SparseMarking m;
  marking_cells(s, m);
  return m;
}

MarkingGraph::State MarkingGraph::add_state(const std::uint32_t* words, State parent) {
  if (slots_ >= not_fireable_target) throw InternalError("state arena full, please report it");
  const State s = slots_;
  slots_words_.resize_for_overwrite((std::size_t{s} + 1) * stride());
  ++slots_;
  std::uint32_t* at = slot(s);
  for (std::uint32_t i = 0; i < tree_words_; ++i) at[i] = no_state;
  std::memcpy(at + tree_words_, words, layout_.words() * sizeof(std::uint32_t));
  heights_.push_back(0);
  links_.push_back(parent);
  if (!lows_.empty()) lows_.push_back(static_cast<std::int32_t>(s));
  if (!components_.empty()) components_.push_back(-1);
  return s;
}

void MarkingGraph::push_label(std::int32_t t) {
  switch (label_bytes_) {
    case 1: labels8_.push_back(static_cast<std::uint8_t>(t)); break;
    case 2: labels16_.push_back(static_cast<std::uint16_t>(t)); break;
    default: labels32_.push_back(t); break;
  }
}

void MarkingGraph::expand_state(State s, std::span<const std::int32_t> transitions) {
  if (s < expanded_ || s >= slots_) throw InternalError("state expanded twice, please report it");
  const std::uint64_t total = targets_.size();
  if (total + transitions.size() >= 0xffffffffull) {
    throw InternalError("edge arena full, please report it");
  }
  while (expanded_ < s) {
    edge_begin_.push_back(static_cast<std::uint32_t>(total));
    ++expanded_;
  }
  for (const std::int32_t t : transitions) {
    targets_.push_back(unexplored_target);
    push_label(t);
  }
  edge_begin_.push_back(static_cast<std::uint32_t>(targets_.size()));
  expanded_ = s + 1;
}

void MarkingGraph::allocate_lows() {
  for (std::uint32_t s = 0; s < slots_; ++s) lows_.push_back(static_cast<std::int32_t>(s));
}

void MarkingGraph::allocate_components() {
  for (std::uint32_t s = 0; s < slots_; ++s) components_.push_back(-1);
}

void MarkingGraph::rebuild_slots(std::uint32_t tree_words, const MarkingLayout& layout) {
  const MarkingLayout old_layout = layout_;
  const std::uint32_t old_tree_words = tree_words_;
  const std::uint32_t old_stride = stride();
  const std::uint32_t new_stride = tree_words + layout.words();
  const bool same_lanes = old_layout.lane_bits() == layout.lane_bits();
  std::vector<std::uint32_t> old_slot(old_stride);
  // Moves slot s in place: a growing slot moves towards the end, so slots
  // are moved from the last one; a shrinking one from the first.
  const auto move = [&](std::size_t s) {
    const std::uint32_t* from = slots_words_.data() + s * old_stride;
    std::copy(from, from + old_stride, old_slot.begin());
    std::uint32_t* to = slots_words_.data() + s * new_stride;
    for (std::uint32_t k = 0; k < tree_words; ++k) to[k] = k < old_tree_words ? old_slot[k] : no_state;
    const std::uint32_t* old_marking = old_slot.data() + old_tree_words;
    std::uint32_t* new_marking = to + tree_words;
    if (same_lanes) {
      std::copy(old_marking, old_marking + layout.words(), new_marking);
    } else {
      std::fill(new_marking, new_marking + layout.words(), 0u);
      for (std::uint32_t p = 0; p < layout.places(); ++p) {
        layout.set(new_marking, p, old_layout.get(old_marking, p));
      }
    }
  };
  if (new_stride >= old_stride) {
    slots_words_.resize_for_overwrite(std::size_t{slots_} * new_stride);
    for (std::size_t s = slots_; s-- > 0;) move(s);
  } else {
    for (std::size_t s = 0; s < slots_; ++s) move(s);
    slots_words_.resize_for_overwrite(std::size_t{slots_} * new_stride);
    slots_words_.shrink_to_fit();
  }
  tree_words_ = tree_words;
  layout_ = layout;
}

void MarkingGraph::widen(std::uint32_t lane_bits) {
  if (lane_bits <= layout_.lane_bits()) return;
  rebuild_slots(tree_words_, MarkingLayout(layout_.places(), lane_bits));
}

void MarkingGraph::set_tree_links(bool on) {
  const std::uint32_t words = on ? 2 : 0;
  if (words != tree_words_) rebuild_slots(words, layout_);
}

void MarkingGraph::release_tree() {
  if (tree_words_ == 0) return;
  rebuild_slots(0, layout_);
  heights_.clear();
}

std::uint64_t MarkingGraph::space_size() const {
  std::uint64_t bytes = sizeof(*this);
  bytes += slots_words_.bytes();
  bytes += heights_.bytes() + links_.bytes() + lows_.bytes() + components_.bytes();
  bytes += edge_begin_.bytes() + targets_.bytes();
  bytes += labels8_.bytes() + labels16_.bytes() + labels32_.bytes();
  return bytes;
}

}  // namespace vesk::marking
