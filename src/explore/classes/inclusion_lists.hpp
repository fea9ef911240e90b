#pragma once
// The live classes of each marking node of a class store, with the
// inclusion signature of their domains, for the sweep that an insertion
// under inclusion makes over the classes of its marking. The class tree
// gives that sweep its order, but walking it reads one scattered node, one
// status and one domain per class, and a marking of a protocol can hold
// thousands of classes (one per order of its clocks): so the sweep reads
// these lists instead, whose signatures lie side by side and rule out
// nearly every class without reading its domain.
//
// A node's entries sit in one block of a shared arena, a power of two long;
// a block that fills up moves to one twice as long and its old place joins
// the free blocks of its length. Entries keep no order: a removed entry
// takes the last one's place.
#include <cstdint>
#include <span>

#include "explore/classes/class_graph.hpp"
#include "graph/free_blocks.hpp"
#include "graph/mapped_array.hpp"

namespace vesk::classes {

class InclusionLists {
 public:
  std::span<const std::uint64_t> signatures(MarkingNode m) const {
    if (m >= blocks_.size()) return {};
    return {signatures_.data() + blocks_[m].begin, blocks_[m].size};
  }
  std::span<const ClassIndex> classes(MarkingNode m) const {
    if (m >= blocks_.size()) return {};
    return {classes_.data() + blocks_[m].begin, blocks_[m].size};
  }
  void add(MarkingNode m, ClassIndex s, std::uint64_t signature);
  // Removes the entry at `position` of m's list; the last entry moves there.
  void remove(MarkingNode m, std::uint32_t position);
  void clear();
  std::size_t bytes() const;

 private:
  struct Block {
    std::uint64_t begin = 0;
    std::uint32_t size = 0;
    std::uint32_t order = 0;  // capacity 2^order; 0: no block yet
  };
  static constexpr std::uint32_t first_order = 2;

  std::uint64_t take_block(std::uint32_t order);

  graph::MappedArray<Block> blocks_;  // per marking node
  graph::MappedArray<std::uint64_t> signatures_;
  graph::MappedArray<ClassIndex> classes_;
  graph::FreeBlocks free_;
};

}  // namespace vesk::classes
