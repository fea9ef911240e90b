#pragma once
// Small owners of packed and working domains for the class tests.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "explore/classes/firing_domain.hpp"
#include "explore/classes/initial_domain.hpp"

namespace vesk::classes::testing {

constexpr BoundWord closed(std::int32_t v) { return static_cast<BoundWord>(encode_bound(v, false)); }
constexpr BoundWord open(std::int32_t v) { return static_cast<BoundWord>(encode_bound(v, true)); }
constexpr BoundWord tb_infinity = static_cast<BoundWord>(plus_infinity);
constexpr BoundWord inf = integer_infinity;

struct Packed {
  std::uint32_t hash = 0;
  std::vector<BoundWord> bounds;
  std::vector<std::int32_t> keys;
  std::vector<TransitionIndex> transitions;

  PackedDomain view() const { return PackedDomain{hash, bounds, keys, transitions}; }
};

// An owned copy of a packed view.
inline Packed copy_of(const PackedDomain& p) {
  return Packed{p.hash,
                {p.bounds.begin(), p.bounds.end()},
                {p.keys.begin(), p.keys.end()},
                {p.transitions.begin(), p.transitions.end()}};
}

// A working domain with the given bounds and table (row-major), over the
// given transitions (by default 0 .. n-1).
struct Working {
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;
  std::vector<TransitionIndex> transitions;
  FiringDomain domain;

  Working(std::vector<BoundWord> lower, std::vector<BoundWord> upper, std::vector<BoundWord> table,
          std::vector<TransitionIndex> rows = {})
      : transitions(std::move(rows)) {
    if (transitions.empty()) {
      for (std::size_t i = 0; i < lower.size(); ++i) transitions.push_back(static_cast<TransitionIndex>(i));
    }
    domain.n = lower.size();
    domain.lower = std::move(lower);
    domain.upper = std::move(upper);
    domain.table = std::move(table);
    domain.transitions = transitions;
  }
};

// Two step results: both none, or the same packed words.
inline bool same_packed(const std::optional<PackedDomain>& a, const std::optional<PackedDomain>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->hash == b->hash && std::ranges::equal(a->bounds, b->bounds) &&
         std::ranges::equal(a->keys, b->keys) && std::ranges::equal(a->transitions, b->transitions);
}

// A timing that names none of a net's transitions dynamic: a -W or -Ws step
// given it goes through the expanded table rather than the packed form.
struct TableTiming {
  explicit TableTiming(std::size_t transitions) : flags(transitions, 0) { timing.dynamic = flags; }
  std::vector<std::uint8_t> flags;
  DynamicTiming timing;
};

}  // namespace vesk::classes::testing
