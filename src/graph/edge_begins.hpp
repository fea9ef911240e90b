#pragma once
// Where the edges of each state begin among a graph's edges, in about a
// byte and a half per state instead of a 32-bit position: per block of 8
// states the position of the block's first edge, and per state the
// distance of its first edge from that, in the narrowest of 1, 2 or 4
// bytes that holds every distance so far (a block whose first 7 states
// have 256 edges or more widens them all).
#include <cstddef>
#include <cstdint>

#include "graph/mapped_array.hpp"

namespace vesk::graph {

class EdgeBegins {
 public:
  // Appends the next state, whose edges follow those of the states before
  // it, with its count of edges.
  void push_back(std::uint32_t count) {
    const std::size_t s = size_;
    if ((s & block_mask) == 0) bases_.push_back(static_cast<std::uint32_t>(total_));
    const std::uint64_t offset = total_ - bases_[s >> block_bits];
    if (offset > width_top()) widen(offset);
    switch (width_) {
      case 1: offsets8_.push_back(static_cast<std::uint8_t>(offset)); break;
      case 2: offsets16_.push_back(static_cast<std::uint16_t>(offset)); break;
      default: offsets32_.push_back(static_cast<std::uint32_t>(offset)); break;
    }
    total_ += count;
    ++size_;
  }

  std::size_t size() const { return size_; }
  // The edges before state s, s <= size().
  [[gnu::always_inline]] std::uint32_t begin(std::size_t s) const {
    if (s == size_) return static_cast<std::uint32_t>(total_);
    return bases_[s >> block_bits] + offset(s);
  }
  struct Range {
    std::uint32_t first;
    std::uint32_t end;
  };
  // begin(s) and begin(s + 1), s < size().
  [[gnu::always_inline]] Range range(std::size_t s) const {
    const std::uint32_t base = bases_[s >> block_bits];
    const std::size_t next = s + 1;
    std::uint32_t end;
    if (next == size_) {
      end = static_cast<std::uint32_t>(total_);
    } else if ((next & block_mask) != 0) {
      end = base + offset(next);
    } else {
      end = bases_[next >> block_bits];
    }
    return {base + offset(s), end};
  }
  [[gnu::always_inline]] std::uint32_t count(std::size_t s) const {
    const Range r = range(s);
    return r.end - r.first;
  }
  // Starts loading what begin(s) reads.
  void prefetch(std::size_t s) const {
    switch (width_) {
      case 1: __builtin_prefetch(offsets8_.data() + s); break;
      case 2: __builtin_prefetch(offsets16_.data() + s); break;
      default: __builtin_prefetch(offsets32_.data() + s); break;
    }
  }

  std::uint64_t bytes() const {
    return bases_.bytes() + offsets8_.bytes() + offsets16_.bytes() + offsets32_.bytes();
  }

 private:
  static constexpr unsigned block_bits = 3;
  static constexpr std::size_t block_mask = (std::size_t{1} << block_bits) - 1;

  std::uint32_t width_top() const { return width_ == 1 ? 0xffu : width_ == 2 ? 0xffffu : 0xffffffffu; }
  [[gnu::always_inline]] std::uint32_t offset(std::size_t s) const {
    switch (width_) {
      case 1: return offsets8_[s];
      case 2: return offsets16_[s];
      default: return offsets32_[s];
    }
  }

  [[gnu::noinline]] void widen(std::uint64_t offset) {
    const std::uint8_t to = offset > 0xffffu ? 4 : 2;
    if (to == 2) {
      offsets16_.reserve(size_ + 1);
      for (std::size_t i = 0; i < size_; ++i) offsets16_.push_back(offsets8_[i]);
    } else {
      offsets32_.reserve(size_ + 1);
      for (std::size_t i = 0; i < size_; ++i) offsets32_.push_back(this->offset(i));
      offsets16_.clear();
    }
    offsets8_.clear();
    width_ = to;
  }

  std::size_t size_ = 0;
  std::uint64_t total_ = 0;
  std::uint8_t width_ = 1;
  MappedArray<std::uint32_t> bases_;
  MappedArray<std::uint8_t> offsets8_;
  MappedArray<std::uint16_t> offsets16_;
  MappedArray<std::uint32_t> offsets32_;
};

}  // namespace vesk::graph
