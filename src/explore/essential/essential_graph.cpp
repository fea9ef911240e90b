/*
 * Stores essential states in flat arrays that are only appended to, with start offsets marking
 * where each entry's slice begins and ends. A marking node is added once with its enabled
 * transitions, and states then refer to it by number and append just their clocks. Clocks go
 * through a value array that switches from bytes to 32-bit words when a value needs it, without
 * moving any position.
 */
#include "explore/essential/essential_graph.hpp"

#include <algorithm>
#include <limits>
#include <new>

namespace vesk::essential {

namespace {

// Offsets into the shared arenas are 32-bit.
std::uint32_t narrow_offset(std::size_t end) {
  // An end of 4294967295 still fits; one more throws instead of wrapping to 0.
  if (end > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  return static_cast<std::uint32_t>(end);
}

}  // namespace

MarkingNode EssentialStates::add_marking(SparseMarkingView marking, std::span<const TransitionIndex> enabled,
                                         DataWord data) {
  // The leading 0 lets node m span starts[m] to starts[m + 1] with no special case for the first,
  // and makes the node count the size less one.
  if (marking_starts_.empty()) {
    marking_starts_.push_back(0);
    enabled_starts_.push_back(0);
  }
  const auto m = static_cast<MarkingNode>(marking_starts_.size() - 1);
  // The highest index is reserved to mean "no node", so it can't be given out.
  if (m == no_marking) throw std::bad_alloc();
  for (const MarkingCell& c : marking) marking_cells_.push_back(c);
  marking_starts_.push_back(narrow_offset(marking_cells_.size()));
  if (data_states_) node_data_.push_back(data);
  for (const TransitionIndex t : enabled) enabled_words_.push_back(t);
  enabled_starts_.push_back(narrow_offset(enabled_words_.size()));
  if (!data_states_) {
    if (persistent_starts_.empty()) persistent_starts_.push_back(0);
    for (std::size_t i = 0; i < enabled.size(); ++i) firing_successors_.push_back(no_marking);
    // One bit per enabled transition for each firing, rounded up to whole words: 40 enabled
    // transitions take 2 words per firing, 80 in all. They start at zero because remembering a
    // firing only sets bits.
    const std::size_t words = enabled.size() * ((enabled.size() + 31) / 32);
    for (std::size_t i = 0; i < words; ++i) firing_persistent_.push_back(0);
    persistent_starts_.push_back(narrow_offset(firing_persistent_.size()));
  }
  return m;
}

// Called before the value that doesn't fit is appended: 3, 255 followed by 256 becomes the words
// 3, 255, 256. Indices are kept, so offsets taken earlier stay valid.
void NarrowValues::widen() {
  for (std::size_t i = 0; i < bytes_.size(); ++i) words_.push_back(bytes_[i]);
  bytes_.clear();
  wide_ = true;
}

void NarrowValues::copy(std::size_t at, std::size_t n, std::vector<std::int32_t>& out) const {
  out.resize(n);
  if (wide_) {
    std::copy_n(words_.data() + at, n, out.begin());
  } else {
    std::copy_n(bytes_.data() + at, n, out.begin());
  }
}

bool NarrowValues::equal(std::size_t at, std::size_t n, std::span<const std::int32_t> values) const {
  if (n != values.size()) return false;
  if (wide_) return std::equal(values.begin(), values.end(), words_.data() + at);
  const std::uint8_t* stored = bytes_.data() + at;
  for (std::size_t i = 0; i < n; ++i) {
    // The byte is compared as an int, so a stored 255 doesn't match -1.
    if (stored[i] != values[i]) return false;
  }
  return true;
}

std::strong_ordering NarrowValues::compare(std::size_t at, std::size_t n,
                                           std::span<const std::int32_t> values) const {
  for (std::size_t i = 0; i < n && i < values.size(); ++i) {
    const std::int32_t v = (*this)[at + i];
    if (v != values[i]) return v < values[i] ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return n <=> values.size();
}

// States carry no index here: the n-th call fills slot n, so calls must follow the order of state
// numbers. A state without clocks gets two equal offsets.
void EssentialStates::add(MarkingNode m, std::span<const std::int32_t> clocks) {
  if (clock_starts_.empty()) clock_starts_.push_back(0);
  nodes_.push_back(m);
  for (const std::int32_t c : clocks) clock_values_.push_back(c);
  clock_starts_.push_back(narrow_offset(clock_values_.size()));
}

std::uint64_t EssentialStates::space_size() const {
  return nodes_.bytes() + clock_starts_.bytes() + clock_values_.bytes() + marking_cells_.bytes() +
         marking_starts_.bytes() + enabled_starts_.bytes() + enabled_words_.bytes() +
         firing_successors_.bytes() + persistent_starts_.bytes() + firing_persistent_.bytes() +
         node_data_.bytes();
}

}  // namespace vesk::essential
