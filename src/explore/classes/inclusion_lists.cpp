/*
 * Keeps two parallel arenas, cut into power-of-two blocks, so that one index names an entry's
 * signature in one and its class in the other. An insertion that finds its block full fetches a
 * larger one, from the free blocks or by growing both arenas, and copies the entries over.
 */
#include "explore/classes/inclusion_lists.hpp"

#include <algorithm>

namespace vesk::classes {

std::uint64_t InclusionLists::take_block(std::uint32_t order) {
  if (const std::optional<std::uint64_t> free = free_.take(order)) return *free;
  const std::uint64_t begin = signatures_.size();
  const std::size_t end = static_cast<std::size_t>(begin + (std::uint64_t{1} << order));
  signatures_.resize_for_overwrite(end);
  classes_.resize_for_overwrite(end);
  return begin;
}

void InclusionLists::add(MarkingNode m, ClassIndex s, std::uint64_t signature) {
  if (m >= blocks_.size()) blocks_.resize(std::size_t{m} + 1, Block{});
  Block b = blocks_[m];
  if (b.order == 0 || b.size == (std::uint32_t{1} << b.order)) {
    const std::uint32_t order = b.order == 0 ? first_order : b.order + 1;
    const std::uint64_t begin = take_block(order);
    // The copies come after take_block, which can resize the arenas. With first_order 2, a fifth
    // entry moves the first four into a block of eight.
    std::copy_n(signatures_.data() + b.begin, b.size, signatures_.data() + begin);
    std::copy_n(classes_.data() + b.begin, b.size, classes_.data() + begin);
    if (b.order != 0) free_.give(b.begin, b.order);
    b.begin = begin;
    b.order = order;
  }
  signatures_[b.begin + b.size] = signature;
  classes_[b.begin + b.size] = s;
  ++b.size;
  blocks_[m] = b;
}

// `position` must be below the list's size.
void InclusionLists::remove(MarkingNode m, std::uint32_t position) {
  Block& b = blocks_[m];
  const std::uint64_t last = b.begin + b.size - 1;
  signatures_[b.begin + position] = signatures_[last];
  classes_[b.begin + position] = classes_[last];
  --b.size;
}

void InclusionLists::clear() {
  blocks_.clear();
  signatures_.clear();
  classes_.clear();
  free_.clear();
}

std::size_t InclusionLists::bytes() const {
  return blocks_.bytes() + signatures_.bytes() + classes_.bytes() + free_.bytes();
}

}  // namespace vesk::classes
