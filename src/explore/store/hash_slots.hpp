#pragma once
// Open addressing with linear probing over 32-bit values, for the stores'
// hash indexes. An entry keeps the top half of its 64-bit key: the slot is
// the key's top bits, so the table grows without reading what it indexes,
// and a mismatch is mostly told apart without reading it.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "graph/mapped_array.hpp"
#include "net/failures.hpp"

namespace vesk::store {

// How full a table may get before it doubles: numerator / denominator.
struct HashLoad {
  std::uint32_t numerator = 2;
  std::uint32_t denominator = 3;
};

class HashSlots {
 public:
  static constexpr std::uint32_t none = 0xffffffffu;

  explicit HashSlots(HashLoad load = {}) : load_(load) {}

  // The value of the first entry with the key's top half that `matches`
  // accepts, or none.
  template <class Matches>
  std::uint32_t find(std::uint64_t key, Matches&& matches) const {
    if (slots_.empty()) return none;
    const auto top = tag(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(top);; i = (i + 1) & mask) {
      const Entry e = slots_[i];
      if (e.value == none) return none;
      if (e.tag == top && matches(e.value)) return e.value;
    }
  }
  // No test for an empty table: a prefetch never faults, and g++ 12 drops
  // a prefetch behind such a test when the slot comes from a shift.
  void prefetch(std::uint64_t key) const { __builtin_prefetch(slots_.data() + home(tag(key))); }
  // The value in the key's first slot when its tag is the key's (once the
  // slot has been prefetched: the entry most likely to be asked for), or none.
  std::uint32_t first_candidate(std::uint64_t key) const {
    if (slots_.empty()) return none;
    const Entry e = slots_[home(tag(key))];
    return e.tag == tag(key) ? e.value : none;
  }
  // Enters a value known to be absent.
  void add(std::uint64_t key, std::uint32_t value) {
    if (slots_.empty() || (used_ + 1) * load_.denominator > slots_.size() * load_.numerator) grow();
    place(Entry{value, tag(key)});
    ++used_;
  }
  // Empties the table, keeping its size.
  void reset() {
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i] = Entry{};
    used_ = 0;
  }
  void clear() {
    slots_.clear();
    bits_ = 0;
    used_ = 0;
  }
  std::size_t bytes() const { return slots_.bytes(); }

 private:
  struct Entry {
    std::uint32_t value = none;
    std::uint32_t tag = 0;
  };
  static std::uint32_t tag(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
  // The top bits_ bits of the tag (0 while the table is empty).
  std::size_t home(std::uint32_t top) const { return (std::uint64_t{top} << bits_) >> 32; }
  void place(Entry e) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(e.tag);
    while (slots_[i].value != none) i = (i + 1) & mask;
    slots_[i] = e;
  }
  void grow() {
    const std::uint32_t bits = slots_.empty() ? 10 : bits_ + 1;
    if (bits > 31) throw InternalError("store index full, please report it");
    graph::MappedArray<Entry> old(true);
    old.resize(std::size_t{1} << bits, Entry{});
    std::swap(old, slots_);
    bits_ = bits;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i].value != none) place(old[i]);
    }
  }
  graph::MappedArray<Entry> slots_{true};
  HashLoad load_;
  std::uint32_t bits_ = 0;
  std::size_t used_ = 0;
};

}  // namespace vesk::store
