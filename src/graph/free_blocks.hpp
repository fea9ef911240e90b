#pragma once
// The free blocks of an arena whose blocks are powers of two long: a block
// left behind waits under its order (the largest power of two it holds) for
// the next request of that order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::graph {

class FreeBlocks {
 public:
  // The start of a free block of at least 2^order entries, taken out.
  std::optional<std::uint64_t> take(std::uint32_t order) {
    if (order >= free_.size() || free_[order].empty()) return std::nullopt;
    const std::uint64_t begin = free_[order].back();
    free_[order].pop_back();
    return begin;
  }
  void give(std::uint64_t begin, std::uint32_t order) {
    if (free_.size() <= order) free_.resize(order + 1);
    free_[order].push_back(begin);
  }
  void clear() {
    free_.clear();
    free_.shrink_to_fit();
  }
  std::size_t bytes() const {
    std::size_t b = free_.capacity() * sizeof(free_[0]);
    for (const std::vector<std::uint64_t>& f : free_) b += f.capacity() * sizeof(f[0]);
    return b;
  }

 private:
  std::vector<std::vector<std::uint64_t>> free_;  // per order, the blocks' starts
};

}  // namespace vesk::graph
