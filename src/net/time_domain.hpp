#pragma once
// Firing domains: the time part of a state class over its n enabled
// transitions. Entry (i, j) of the table bounds theta_i - theta_j; lower and
// upper bound each theta_i. The table is one flat row-major array so that a
// domain is three allocations, and the "into" forms reuse a caller's buffers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/time_bound.hpp"

namespace vesk {

struct FiringDomain {
  std::vector<TimeBound> table;       // n * n entries, row-major
  std::vector<TimeBound> upper;       // n entries
  std::vector<TimeBound> lower;       // n entries
  std::vector<std::int32_t> enabled;  // n transition indices

  std::size_t size() const { return enabled.size(); }
  TimeBound& at(std::size_t i, std::size_t j) { return table[i * enabled.size() + j]; }
  TimeBound at(std::size_t i, std::size_t j) const { return table[i * enabled.size() + j]; }
};

// The stored form of a domain: the bounds (n lower, n upper, then e table
// values) and the codes naming the table entry (code / n, code % n) of each of
// the e values. Entries without a code take the default U[i] - L[j]
// (+infinity for a row whose upper bound is infinite). It is a view: the class
// stores own the words.
struct PackedFiringDomain {
  std::span<const std::int32_t> enabled;
  std::span<const TimeBound> bounds;
  std::span<const std::int32_t> codes;
};

// Unpacks a stored domain into table form. When two codes name one entry, the
// earlier code wins. Raises InternalError for a code outside the table or
// bounds that do not match the codes.
FiringDomain tabulate_from_int_array(const PackedFiringDomain& packed);
void tabulate_from_int_array(const PackedFiringDomain& packed, FiringDomain& out);

// Tightens table, lower and upper in place with one pass over the pivots from
// the last to the first (not repeated until stable). Never loosens a word.
FiringDomain& scan_transition_bounds(FiringDomain& domain);

}  // namespace vesk
