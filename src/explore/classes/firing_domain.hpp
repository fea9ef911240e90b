#pragma once
// Firing domains: the time part of a state class over its n enabled
// transitions (firing times for -W and -Ws, clocks for -S and the strong
// construction). Row i belongs to transitions[i]:
//
//   lower[i] <= x_i <= upper[i],   x_i - x_j <= table[i][j]   (i != j)
//
// Two forms, kept apart:
//   FiringDomain  the working form: a flat row-major n*n table plus the two
//                 bound vectors, owned by the caller and reused from one
//                 successor to the next (reshape keeps its capacity).
//   PackedDomain  the stored form, a view: hash, bounds = lower ++ upper ++
//                 the listed entries, keys = their positions i*n + j
//                 (strictly ascending), transitions. An entry is listed when
//                 its row's upper bound is finite and it is strictly tighter
//                 than the implied bound upper[i] - lower[j]; every other
//                 entry is rebuilt from the bounds. Packers write the words
//                 into a caller's PackedBuffer and return a view of it; the
//                 class store copies them into its own memory.
//
// Vocabulary of the pre/post lines:
//   normal    no entry looser than its implied bound, and a row whose upper
//             bound is +infinity is +infinity off the diagonal; packing then
//             expanding gives the same domain back.
//   closed    normal, and no bound or entry can be tightened through another
//             (the shortest-path closure over the n variables and a zero clock).
//
// The algorithms are templates over a bound form (bound_forms.hpp),
// instantiated for IntegerBounds and TimeBounds; the named functions below are
// the instances the constructions call. None of them allocates once the
// buffers have grown, and none throws except where a line says so.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/classes/bound_forms.hpp"
#include "net/marking.hpp"

namespace vesk::classes {

struct FiringDomain {
  std::size_t n = 0;
  std::vector<BoundWord> table;                  // n * n, row-major
  std::vector<BoundWord> upper;                  // n
  std::vector<BoundWord> lower;                  // n
  std::span<const TransitionIndex> transitions;  // n, not owned

  // Sizes table, upper and lower for dimension n; contents unspecified.
  void reshape(std::size_t dimension) {
    n = dimension;
    table.resize(dimension * dimension);
    upper.resize(dimension);
    lower.resize(dimension);
  }
  BoundWord& at(std::size_t i, std::size_t j) { return table[i * n + j]; }
  BoundWord at(std::size_t i, std::size_t j) const { return table[i * n + j]; }
};

struct PackedDomain {
  std::uint32_t hash = 0;
  std::span<const BoundWord> bounds;             // 2n + m
  std::span<const std::int32_t> keys;            // m, strictly ascending
  std::span<const TransitionIndex> transitions;  // n

  std::size_t dimension() const { return transitions.size(); }
  std::span<const BoundWord> lower() const { return bounds.first(dimension()); }
  std::span<const BoundWord> upper() const { return bounds.subspan(dimension(), dimension()); }
  std::span<const BoundWord> listed() const { return bounds.subspan(2 * dimension()); }
};

// The words a packer writes; a PackedDomain made from it is valid until the
// buffer is packed into again.
struct PackedBuffer {
  std::vector<BoundWord> bounds;
  std::vector<std::int32_t> keys;
};

// The bounds of one variable.
struct FiringInterval {
  BoundWord lower = 0;
  BoundWord upper = 0;
};

enum class DomainOrder : std::uint8_t { less = 0, equal = 1, greater = 2 };

// ---------------------------------------------------------------------------
// Expansion

// Pre: packed well formed (bounds 2n + m words, keys inside the n*n table;
// InternalError otherwise). Post: out is normal, out.transitions is
// packed.transitions; the diagonal is the closed zero, a row with an infinite
// upper bound is +infinity, other entries their implied bound unless listed
// (of two keys naming one entry the earlier wins). Raises BoundOverflow when
// an implied bound leaves the 30-bit range.
template <class Form>
void expand_domain(const PackedDomain& packed, FiringDomain& out);

inline void expand_packed_domain(const PackedDomain& packed, FiringDomain& out) {
  expand_domain<IntegerBounds>(packed, out);
}
inline void tabulate_from_int_array(const PackedDomain& packed, FiringDomain& out) {
  expand_domain<TimeBounds>(packed, out);
}

// ---------------------------------------------------------------------------
// Packing

// Pre: domain's lower bounds finite (Undef otherwise). Post: the packed form
// of domain, words in `out`, transitions = domain.transitions, and its hash
// (rows folded from the last: h = 2h + lower, h = 2h + upper (0 when
// infinite), reduced modulo 2^28 when above 2^28 as a signed value; hash =
// 4h + 2m + n, all in wrapping 32-bit arithmetic). Lossless for a normal
// domain; an entry looser than its implied bound is dropped.
template <class Form>
PackedDomain pack_domain(const FiringDomain& domain, PackedBuffer& out);

// The hash of pack_domain, row by row from the last: fold each row's lower
// bound and upper bound (0 for an infinite one) as values, then finish with
// the counts of listed entries and of rows.
constexpr std::uint32_t fold_domain_hash(std::uint32_t h, std::int32_t lower, std::int32_t upper) {
  constexpr std::uint32_t reduction = 0x10000000u;
  h = 2 * h + static_cast<std::uint32_t>(lower);
  h = 2 * h + static_cast<std::uint32_t>(upper);
  // Reduced only while positive as a signed word; wrapped values stay.
  return static_cast<std::int32_t>(h) > static_cast<std::int32_t>(reduction) ? h % reduction : h;
}
constexpr std::uint32_t finish_domain_hash(std::uint32_t h, std::size_t m, std::size_t n) {
  return 2 * (2 * h + static_cast<std::uint32_t>(m)) + static_cast<std::uint32_t>(n);
}

inline PackedDomain list_tight_domain_entries(const FiringDomain& domain, PackedBuffer& out) {
  return pack_domain<IntegerBounds>(domain, out);
}
inline PackedDomain hash_firing_domain(const FiringDomain& domain, PackedBuffer& out) {
  return pack_domain<TimeBounds>(domain, out);
}

// ---------------------------------------------------------------------------
// Order and inclusion of stored domains (of one marking, so of one n)

// The total order of a class tree: hash (signed), then keys (signed,
// lexicographic, a proper prefix first), then bounds, as signed words for the
// integer form and as unsigned words for the time-bound form. Equal exactly
// when the packed domains are equal; transitions are not compared.
template <class Form>
DomainOrder compare_domains(const PackedDomain& a, const PackedDomain& b);

inline DomainOrder compare_packed_domains(const PackedDomain& a, const PackedDomain& b) {
  return compare_domains<TimeBounds>(a, b);
}
inline DomainOrder compare_packed_domains_signed(const PackedDomain& a, const PackedDomain& b) {
  return compare_domains<IntegerBounds>(a, b);
}

// Pre: outer and inner packed from closed domains of the same n. Post: true
// exactly when the domain of inner is included in the domain of outer (for
// domains that are only normal, true still implies inclusion). One pass over
// the bounds and one merge of the keys, O(n + m).
template <class Form>
bool domain_includes(const PackedDomain& outer, const PackedDomain& inner);

// A 64-bit summary of a packed domain for the inclusion sweeps of the class
// store: a bit stands for one or more constraints that the domain implies
// (an entry x_i - x_j at most 0, an upper bound finite, a lower bound above
// 0; entry (i, j) on bit (i*n + j) mod 64, the bounds of i on i's diagonal
// bit). A smaller domain implies at least the constraints of a larger one,
// so domain_includes(outer, inner) implies that every bit of outer's
// signature is set in inner's. Pre: as domain_includes. O(n^2).
template <class Form>
std::uint64_t domain_signature(const PackedDomain& domain);

inline bool compare_class_domains(const PackedDomain& outer, const PackedDomain& inner) {
  return domain_includes<TimeBounds>(outer, inner);
}
inline bool compare_class_domains_int(const PackedDomain& outer, const PackedDomain& inner) {
  return domain_includes<IntegerBounds>(outer, inner);
}

// ---------------------------------------------------------------------------
// Tightening

// One tightening pass in place, pivots from the last row to the first, with a
// zero clock standing behind the bounds (lower[c] >= lower[i] - table[i][c],
// upper[c] <= table[c][i] + upper[i], table[c][b] <= upper[c] - lower[b] and
// <= table[c][i] + table[i][b]). Never loosens a word; reads every word when
// it is used (a change is seen by the rest of the pass) except lower[i] and
// upper[i], read once per pivot. One pass only, not repeated until stable.
// Raises BoundOverflow when a tightened word leaves the 30-bit range.
template <class Form>
void scan_transition_bounds(FiringDomain& domain);

}  // namespace vesk::classes
