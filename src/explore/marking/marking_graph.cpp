#include "explore/marking/marking_graph.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::marking {

void MarkingSlots::add(const std::uint32_t* words, DataWord data) {
  const std::size_t s = count_;
  slots_words_.resize_for_overwrite((s + 1) * stride());
  ++count_;
  std::uint32_t* at = slot(static_cast<StateIndex>(s));
  for (std::uint32_t i = 0; i < tree_words_; ++i) at[i] = no_state;
  if (data_words_ != 0) {
    at[tree_words_] = static_cast<std::uint32_t>(data);
    at[tree_words_ + 1] = static_cast<std::uint32_t>(data >> 32);
  }
  std::copy_n(words, layout_.words(), at + tree_words_ + data_words_);
  if (tree_words_ != 0) heights_.push_back(0);
}

void MarkingSlots::rebuild_slots(std::uint32_t tree_words, const MarkingLayout& layout) {
  const MarkingLayout old_layout = layout_;
  const std::uint32_t old_tree_words = tree_words_;
  const std::uint32_t old_stride = stride();
  const std::uint32_t new_stride = tree_words + data_words_ + layout.words();
  const bool same_lanes = old_layout.lane_bits() == layout.lane_bits();
  std::vector<std::uint32_t> old_slot(old_stride);
  // Moves slot s in place: a growing slot moves towards the end, so slots
  // are moved from the last one; a shrinking one from the first.
  const auto move = [&](std::size_t s) {
    const std::uint32_t* from = slots_words_.data() + s * old_stride;
    std::copy(from, from + old_stride, old_slot.begin());
    std::uint32_t* to = slots_words_.data() + s * new_stride;
    for (std::uint32_t k = 0; k < tree_words; ++k) to[k] = k < old_tree_words ? old_slot[k] : no_state;
    for (std::uint32_t k = 0; k < data_words_; ++k) to[tree_words + k] = old_slot[old_tree_words + k];
    const std::uint32_t* old_marking = old_slot.data() + old_tree_words + data_words_;
    std::uint32_t* new_marking = to + tree_words + data_words_;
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
    slots_words_.resize_for_overwrite(std::size_t{count_} * new_stride);
    for (std::size_t s = count_; s-- > 0;) move(s);
  } else {
    for (std::size_t s = 0; s < count_; ++s) move(s);
    slots_words_.resize_for_overwrite(std::size_t{count_} * new_stride);
    slots_words_.shrink_to_fit();
  }
  tree_words_ = tree_words;
  layout_ = layout;
  // Heights are kept only beside the links.
  if (tree_words == 0) {
    heights_.clear();
  } else if (old_tree_words == 0) {
    heights_.resize(count_, 0);
  }
}

void MarkingSlots::widen(std::uint32_t lane_bits) {
  if (lane_bits <= layout_.lane_bits()) return;
  rebuild_slots(tree_words_, MarkingLayout(layout_.places(), lane_bits));
}

void MarkingSlots::set_tree_links(bool on) {
  const std::uint32_t words = on ? 2 : 0;
  if (words != tree_words_) rebuild_slots(words, layout_);
}

void MarkingSlots::release_tree() {
  if (tree_words_ == 0) return;
  rebuild_slots(0, layout_);
}

void MarkingGraph::marking_cells(State s, SparseMarking& out) const {
  out.clear();
  const std::uint32_t* w = marking_words(s);
  const MarkingLayout& l = layout();
  for (std::uint32_t p = 0; p < l.places(); ++p) {
    const std::int32_t c = l.get(w, p);
    if (c != 0) out.push_back(MarkingCell{static_cast<PlaceIndex>(p), c});
  }
}

SparseMarking MarkingGraph::marking(State s) const {
  SparseMarking m;
  marking_cells(s, m);
  return m;
}

}  // namespace vesk::marking
