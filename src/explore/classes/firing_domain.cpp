/*
 * Moves firing domains between the full table and the packed listing, and orders, tests for
 * inclusion, summarises and tightens them. pack_domain and expand_domain must use the same implied
 * bound, upper[i] - lower[j], because packing drops what expansion later recomputes. Ordering,
 * inclusion and signatures read the packed words directly, so they need no table. Tightening works
 * in place on the table form, before a domain is packed.
 */
#include "explore/classes/firing_domain.hpp"

namespace vesk::classes {

// ---------------------------------------------------------------------------
// Expansion

template <class Form>
void expand_domain(const PackedDomain& packed, FiringDomain& out) {
  const std::size_t n = packed.dimension();
  const std::size_t m = packed.keys.size();
  // The accessors below cut bounds at n and 2n without checking, so the size is settled first: n =
  // 2 with one key needs 5 words.
  if (packed.bounds.size() != 2 * n + m) {
    throw InternalError("packed firing domain with mismatched bounds, please report it");
  }
  out.reshape(n);
  // Only the view is copied, so the packed domain's transition array must outlive out.
  out.transitions = packed.transitions;
  const auto lower = packed.lower();
  const auto upper = packed.upper();
  for (std::size_t i = 0; i < n; ++i) {
    out.lower[i] = lower[i];
    out.upper[i] = upper[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    BoundWord* row = out.table.data() + i * n;
    if (Form::is_plus_infinity(upper[i])) {
      for (std::size_t j = 0; j < n; ++j) row[j] = Form::infinity;
    } else {
      // With upper[i] = 7 and lower[j] = 2 the implied entry is 5. The difference is taken in the
      // wide type, and narrowing it back is where a range error surfaces.
      for (std::size_t j = 0; j < n; ++j) row[j] = Form::narrow(Form::difference(upper[i], lower[j]));
    }
    // The fill also wrote upper[i] - lower[i] here, which is 5 for the interval 2 to 7, while x_i
    // - x_i is 0.
    row[i] = Form::zero;
  }
  // From the last key to the first, so that of two keys naming one entry the
  // earlier one stays.
  const auto listed = packed.listed();
  for (std::size_t k = m; k-- > 0;) {
    const std::int32_t key = packed.keys[k];
    if (key < 0 || static_cast<std::size_t>(key) >= n * n) {
      throw InternalError("packed firing domain with a key outside its table, please report it");
    }
    out.table[static_cast<std::size_t>(key)] = listed[k];
  }
}

// ---------------------------------------------------------------------------
// Packing

template <class Form>
PackedDomain pack_domain(const FiringDomain& domain, PackedBuffer& out) {
  const std::size_t n = domain.n;
  out.keys.clear();
  // The listed values are gathered behind the bounds and the keys in
  // ascending order: rows and columns are walked upwards here, while the hash
  // folds the rows from the last, in a second loop.
  out.bounds.resize(2 * n);
  // bounds holds exactly 2n words at this point, so each later push_back lands behind them and
  // keys[k] stays paired with bounds[2n + k].
  for (std::size_t i = 0; i < n; ++i) {
    out.bounds[i] = domain.lower[i];
    out.bounds[n + i] = domain.upper[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const BoundWord upper = domain.upper[i];
    // Expansion refills such a row with infinity, so a finite entry in it would be lost; a normal
    // domain has none.
    if (Form::is_plus_infinity(upper)) continue;
    const BoundWord* row = domain.table.data() + i * n;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      // The tighter bound is the second argument, and the test is strict. Against an implied 5, an
      // entry of 4 is listed, 5 is left to expansion, and a looser 6 would come back as 5.
      if (Form::upper_below(Form::difference(upper, domain.lower[j]), Form::wide(row[j]))) {
        out.keys.push_back(static_cast<std::int32_t>(i * n + j));
        out.bounds.push_back(row[j]);
      }
    }
  }
  std::uint32_t h = 0;
  for (std::size_t i = n; i-- > 0;) {
    const BoundWord lower = domain.lower[i];
    if (Form::is_infinite(lower)) throw Undef{};
    const BoundWord upper = domain.upper[i];
    // A single row with bounds 2 and 7 folds to 2, then 11, and finishes as 45 with no listed
    // entry. An infinite upper bound folds like 0, so equal hashes do not prove equal domains.
    h = fold_domain_hash(h, Form::value(lower), Form::is_infinite(upper) ? 0 : Form::value(upper));
  }
  const std::uint32_t hash = finish_domain_hash(h, out.keys.size(), n);
  // The words are views of out, but the transitions still point to the array behind domain.
  return PackedDomain{hash, out.bounds, out.keys, domain.transitions};
}

// ---------------------------------------------------------------------------
// Order and inclusion

namespace {

// Elements are compared with T's own order, so the caller picks signed or unsigned by the span
// type. For example (1, 4) comes before (1, 4, 6), which comes before (1, 5).
template <class T>
DomainOrder compare_sequences(std::span<const T> a, std::span<const T> b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t k = 0; k < common; ++k) {
    if (a[k] != b[k]) return a[k] < b[k] ? DomainOrder::less : DomainOrder::greater;
  }
  if (a.size() == b.size()) return DomainOrder::equal;
  return a.size() < b.size() ? DomainOrder::less : DomainOrder::greater;
}

// Views the same storage without copying; negative words then sort after all non-negative ones.
std::span<const std::uint32_t> as_unsigned(std::span<const BoundWord> words) {
  return {reinterpret_cast<const std::uint32_t*>(words.data()), words.size()};
}

}  // namespace

template <class Form>
DomainOrder compare_domains(const PackedDomain& a, const PackedDomain& b) {
  const auto ha = static_cast<std::int32_t>(a.hash);
  const auto hb = static_cast<std::int32_t>(b.hash);
  if (ha != hb) return ha < hb ? DomainOrder::less : DomainOrder::greater;
  const DomainOrder keys = compare_sequences(a.keys, b.keys);
  if (keys != DomainOrder::equal) return keys;
  if constexpr (Form::signed_word_order) {
    return compare_sequences(a.bounds, b.bounds);
  } else {
    return compare_sequences(as_unsigned(a.bounds), as_unsigned(b.bounds));
  }
}

template <class Form>
bool domain_includes(const PackedDomain& outer, const PackedDomain& inner) {
  const std::size_t n = inner.dimension();
  const auto o = outer.bounds;
  const auto in = inner.bounds;
  for (std::size_t i = 0; i < n; ++i) {
    // Equality is tested on its own because lower_below is strict. An outer lower bound of 2
    // admits an inner 2 or 3, but an outer 4 rejects an inner 3.
    if (o[i] != in[i] && !Form::lower_below(Form::wide(o[i]), Form::wide(in[i]))) return false;
    const BoundWord ou = o[n + i];
    const BoundWord iu = in[n + i];
    if (Form::is_plus_infinity(ou) || ou == iu) continue;
    if (!Form::upper_below(Form::wide(ou), Form::wide(iu))) return false;
  }
  // Entries listed for inner only need no check: they are tighter than
  // inner's implied bound, which the bounds just passed make no looser than
  // outer's.
  const auto outer_keys = outer.keys;
  const auto inner_keys = inner.keys;
  std::size_t q = 0;
  for (std::size_t p = 0; p < outer_keys.size();) {
    const std::int64_t outer_key = outer_keys[p];
    // Once inner's keys run out, a value above every valid key sends the remaining outer keys to
    // the outer-only branch. For n = 3 it is 12, and the largest key is 8.
    const std::int64_t inner_key =
        q < inner_keys.size() ? inner_keys[q] : static_cast<std::int64_t>(n * n + n);
    if (inner_key < outer_key) {
      ++q;
      continue;
    }
    const BoundWord bound = o[2 * n + p];
    if (outer_key < inner_key) {
      const auto i = static_cast<std::size_t>(outer_key) / n;
      const auto j = static_cast<std::size_t>(outer_key) % n;
      // Row i of inner is then unlimited off the diagonal, and no implied value can be computed
      // from infinity.
      if (Form::is_plus_infinity(in[n + i])) return false;
      const auto implied = Form::difference(in[n + i], in[j]);
      // Inner's limit here is only implied. If its bounds give 6 - 2 = 4, an outer entry of 4 or 5
      // holds and 3 fails.
      if (!Form::same(implied, Form::wide(bound)) && !Form::upper_below(Form::wide(bound), implied)) {
        return false;
      }
      ++p;
    } else {
      const BoundWord entry = in[2 * n + q];
      if (entry != bound && !Form::upper_below(Form::wide(bound), Form::wide(entry))) return false;
      ++p;
      ++q;
    }
  }
  return true;
}

template <class Form>
std::uint64_t domain_signature(const PackedDomain& domain) {
  const std::size_t n = domain.dimension();
  const auto lower = domain.lower();
  const auto upper = domain.upper();
  const auto listed = domain.listed();
  const auto zero = Form::wide(Form::zero);
  // Positions wrap modulo 64 once n exceeds 8: with n = 9, entry (7, 1) shares bit 0 with entry
  // (0, 0). Bits are only ever OR-ed in, so sharing can hide a difference but never break the
  // inclusion rule.
  std::uint64_t signature = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool finite = !Form::is_plus_infinity(upper[i]);
    if (finite || Form::lower_below(zero, Form::wide(lower[i])))
      signature |= std::uint64_t{1} << ((i * n + i) & 63);
    // A row with an infinite upper bound is infinite off the diagonal.
    if (!finite) continue;
    // An implied entry upper[i] - lower[j] is at most 0 (open or closed)
    // when upper[i] is at most lower[j]; on the diagonal that bit is set.
    const std::int32_t u = Form::value(upper[i]);
    // Comparing the two values instead of subtracting them means no implied bound has to fit the
    // word range.
    for (std::size_t j = 0; j < n; ++j) {
      signature |= std::uint64_t{u <= Form::value(lower[j])} << ((i * n + j) & 63);
    }
  }
  // A listed entry is tighter than its implied one, so it can only add its
  // bit.
  for (std::size_t k = 0; k < domain.keys.size(); ++k) {
    if (Form::value(listed[k]) <= 0)
      signature |= std::uint64_t{1} << (static_cast<std::uint32_t>(domain.keys[k]) & 63);
  }
  return signature;
}

// ---------------------------------------------------------------------------
// Tightening

template <class Form>
void scan_transition_bounds(FiringDomain& domain) {
  const std::size_t n = domain.n;
  BoundWord* const lower = domain.lower.data();
  BoundWord* const upper = domain.upper.data();
  BoundWord* const table = domain.table.data();
  // Each pivot i tightens every row c through i, in a fixed order: lower[c], upper[c], then row c
  // from its bounds, then row c through the pivot. Later steps use the words just tightened.
  for (std::size_t i = n; i-- > 0;) {
    const BoundWord lower_i = lower[i];
    const BoundWord upper_i = upper[i];
    const bool upper_i_finite = !Form::is_plus_infinity(upper_i);
    const BoundWord* const row_i = table + i * n;
    for (std::size_t c = n; c-- > 0;) {
      BoundWord* const row_c = table + c * n;
      if (!Form::is_plus_infinity(row_i[c])) {
        // From x_i >= 5 and x_i - x_c <= 2 follows x_c >= 3.
        const auto candidate = Form::difference(lower_i, row_i[c]);
        if (Form::lower_below(Form::wide(lower[c]), candidate)) lower[c] = Form::narrow(candidate);
      }
      if (upper_i_finite && !Form::is_plus_infinity(row_c[i])) {
        // From x_c - x_i <= 3 and x_i <= 4 follows x_c <= 7.
        const auto candidate = Form::sum(row_c[i], upper_i);
        if (Form::upper_below(Form::wide(upper[c]), candidate)) upper[c] = Form::narrow(candidate);
      }
      const BoundWord upper_c = upper[c];
      if (!Form::is_plus_infinity(upper_c)) {
        // For b >= c, lower[b] has already been tightened by this pivot; for b < c it has not.
        // Contradictory bounds, lower 5 and upper 2, push a zero diagonal down to -3.
        for (std::size_t b = n; b-- > 0;) {
          const auto candidate = Form::difference(upper_c, lower[b]);
          if (Form::upper_below(Form::wide(row_c[b]), candidate)) row_c[b] = Form::narrow(candidate);
        }
      }
      // Read only after the loop above, which may have just tightened this entry: upper[c] = 7 and
      // lower[i] = 3 bring it down to 4.
      const BoundWord through_i = row_c[i];
      if (!Form::is_plus_infinity(through_i)) {
        for (std::size_t b = n; b-- > 0;) {
          if (Form::is_plus_infinity(row_i[b])) continue;
          // If x_c - x_i <= 4 and x_i - x_b <= -1, then x_c - x_b <= 3.
          const auto candidate = Form::sum(through_i, row_i[b]);
          if (Form::upper_below(Form::wide(row_c[b]), candidate)) row_c[b] = Form::narrow(candidate);
        }
      }
    }
  }
}

// The template bodies are visible only in this source file, so a further bound form needs its own
// set of instantiations here to link.
template void expand_domain<IntegerBounds>(const PackedDomain&, FiringDomain&);
template void expand_domain<TimeBounds>(const PackedDomain&, FiringDomain&);
template PackedDomain pack_domain<IntegerBounds>(const FiringDomain&, PackedBuffer&);
template PackedDomain pack_domain<TimeBounds>(const FiringDomain&, PackedBuffer&);
template DomainOrder compare_domains<IntegerBounds>(const PackedDomain&, const PackedDomain&);
template DomainOrder compare_domains<TimeBounds>(const PackedDomain&, const PackedDomain&);
template bool domain_includes<IntegerBounds>(const PackedDomain&, const PackedDomain&);
template bool domain_includes<TimeBounds>(const PackedDomain&, const PackedDomain&);
template std::uint64_t domain_signature<IntegerBounds>(const PackedDomain&);
template std::uint64_t domain_signature<TimeBounds>(const PackedDomain&);
template void scan_transition_bounds<IntegerBounds>(FiringDomain&);
template void scan_transition_bounds<TimeBounds>(FiringDomain&);

}  // namespace vesk::classes
