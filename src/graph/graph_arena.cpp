/*
 * Lays out the arena's edge storage and fills the per-state cells that are created on demand. The
 * constructor fixes label width and packing from the transition count; each expansion then appends
 * edges with unexplored targets, to be overwritten in place later. Packing can end during
 * construction, when state numbers outgrow the target field, and is not resumed.
 */
#include "graph/graph_arena.hpp"

#include <bit>

#include "net/failures.hpp"

namespace vesk::graph {

GraphArena::GraphArena(std::uint32_t transition_count) : transition_count_(transition_count) {
  label_bytes_ = transition_count <= 0x100u ? 1 : transition_count <= 0x10000u ? 2 : 4;
  // With 5 transitions the largest label is 4, so it takes 3 bits and the mask is 7; a single
  // transition takes none and its label reads back as 0.
  label_bits_ = transition_count <= 1 ? 0 : static_cast<std::uint32_t>(std::bit_width(transition_count - 1));
  // Packing is worth it while a million states or so still fit.
  packed_ = label_bits_ <= 12;
  label_mask_ = label_bits_ == 0 ? 0 : (State{1} << label_bits_) - 1;
}

void GraphArena::arena_full() { throw InternalError("state arena full, please report it"); }

[[gnu::always_inline]] inline void GraphArena::push_edge(std::int32_t t) {
  if (packed_) {
    targets_.push_back((target_field_top() << label_bits_) | static_cast<State>(t));
    return;
  }
  targets_.push_back(unexplored_target);
  push_label(t);
}

void GraphArena::unpack_edges() {
  packed_ = false;
  for (std::size_t pos = 0; pos < targets_.size(); ++pos) {
    const State v = targets_[pos];
    // The label arrays are empty while edges are packed, so appending in position order gives each
    // label the index of its target.
    push_label(static_cast<std::int32_t>(v & label_mask_));
    targets_[pos] = unpacked_target(v >> label_bits_);
  }
}

void GraphArena::push_label(std::int32_t t) {
  switch (label_bytes_) {
    case 1: labels8_.push_back(static_cast<std::uint8_t>(t)); break;
    case 2: labels16_.push_back(static_cast<std::uint16_t>(t)); break;
    default: labels32_.push_back(t); break;
  }
}

void GraphArena::expand_state(State s, std::span<const std::int32_t> transitions) {
  if (s < expanded_ || s >= slots_) throw InternalError("state expanded twice, please report it");
  if (!keep_edges_) {
    targets_.resize_for_overwrite(0);
    labels8_.resize_for_overwrite(0);
    labels16_.resize_for_overwrite(0);
    labels32_.resize_for_overwrite(0);
    for (const std::int32_t t : transitions) push_edge(t);
    expanded_ = s + 1;
    return;
  }
  const std::uint64_t total = targets_.size();
  if (total + transitions.size() >= 0xffffffffull) {
    throw InternalError("edge arena full, please report it");
  }
  // begins_ is indexed by state number, so skipped states need an entry: with expanded_ at 2 and s
  // at 5, states 2 to 4 get a count of 0.
  while (expanded_ < s) {
    begins_.push_back(0);
    ++expanded_;
  }
  last_begin_ = static_cast<std::uint32_t>(total);
  for (const std::int32_t t : transitions) push_edge(t);
  begins_.push_back(static_cast<std::uint32_t>(transitions.size()));
  expanded_ = s + 1;
}

void GraphArena::allocate_lows() {
  for (std::uint32_t s = 0; s < slots_; ++s) lows_.push_back(static_cast<std::int32_t>(s));
}

void GraphArena::restore_links() {
  links_dropped_ = false;
  // links_ is empty while dropped, so every cell is filled with none here.
  links_.resize(slots_, no_state);
}

void GraphArena::allocate_components() {
  components_.resize(slots_, -1);
}

std::uint64_t GraphArena::space_size() const {
  std::uint64_t bytes = links_.bytes() + lows_.bytes() + components_.bytes();
  bytes += begins_.bytes() + targets_.bytes();
  bytes += labels8_.bytes() + labels16_.bytes() + labels32_.bytes();
  return bytes;
}

}  // namespace vesk::graph
