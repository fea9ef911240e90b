/*
 * Compares, adds and accelerates sparse markings by walking two cell lists side by side. Each walk
 * is a single pass, so both lists must be sorted by ascending place, and a place without a cell
 * counts as 0. A step adds the delta, tests the successor with coverage_of, and accelerates it
 * only after a strict cover. The output is cleared before the inputs are read, so it must not
 * share storage with them.
 */
#include "explore/coverability_reference.hpp"

namespace vesk::coverability {

namespace {

bool is_omega(TokenCount c) { return c == omega_count; }

}  // namespace

Coverage coverage_of(SparseMarkingView a, SparseMarkingView s) {
  bool greater = false;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < s.size()) {
    const MarkingCell& x = a[i];
    const MarkingCell& y = s[j];
    if (y.place < x.place) {
      greater = true;
      ++j;
    } else if (x.place < y.place) {
      return Coverage::not_covered;
    } else {
      if (x.count != y.count) {
        // Omega is matched by equality before any ordering: a finite count never covers it, while
        // an omega in s covers any finite count.
        if (is_omega(x.count)) return Coverage::not_covered;
        if (!is_omega(y.count) && x.count > y.count) return Coverage::not_covered;
        greater = true;
      }
      ++i;
      ++j;
    }
  }
  if (i < a.size()) return Coverage::not_covered;
  if (j < s.size()) greater = true;
  return greater ? Coverage::strictly_covered : Coverage::equal;
}

void add_marking_delta_omega(SparseMarkingView delta, SparseMarkingView marking, SparseMarking& out) {
  out.clear();
  size_t i = 0;
  size_t j = 0;
  while (i < delta.size() && j < marking.size()) {
    const MarkingCell& d = delta[i];
    const MarkingCell& m = marking[j];
    if (d.place < m.place) {
      out.push_back(d);
      ++i;
    } else if (m.place < d.place) {
      out.push_back(m);
      ++j;
    } else {
      // Omega absorbs the change before any sum is formed. Otherwise the sum is unsigned, so 1 +
      // (-1) wraps to 0 and the cell is dropped.
      if (is_omega(m.count)) {
        out.push_back(m);
      } else if (const auto sum = static_cast<TokenCount>(static_cast<std::uint32_t>(m.count) +
                                                          static_cast<std::uint32_t>(d.count));
                 sum != 0) {
        out.push_back({m.place, sum});
      }
      ++i;
      ++j;
    }
  }
  // At most one list has cells left, all past the places already written, so the output stays
  // sorted.
  out.insert(out.end(), delta.begin() + static_cast<std::ptrdiff_t>(i), delta.end());
  out.insert(out.end(), marking.begin() + static_cast<std::ptrdiff_t>(j), marking.end());
}

void accelerate_marking(SparseMarkingView a, SparseMarkingView s, SparseMarking& out) {
  out.clear();
  size_t i = 0;
  for (const MarkingCell& y : s) {
    while (i < a.size() && a[i].place < y.place) ++i;
    if (i == a.size() || a[i].place != y.place) {
      out.push_back({y.place, omega_count});
      continue;
    }
    const TokenCount x = a[i].count;
    if (is_omega(x) || (!is_omega(y.count) && x >= y.count)) {
      out.push_back(y);
    } else {
      out.push_back({y.place, omega_count});
    }
  }
}

void accelerate_marking_threshold(SparseMarkingView a, SparseMarkingView s, std::int32_t threshold,
                                  SparseMarking& out) {
  out.clear();
  size_t i = 0;
  for (const MarkingCell& y : s) {
    while (i < a.size() && a[i].place < y.place) ++i;
    if (i == a.size() || a[i].place != y.place || is_omega(y.count)) {
      out.push_back(y);
      continue;
    }
    const TokenCount x = a[i].count;
    // With threshold 3, a place growing from 3 to 5 becomes omega, while one growing from 2 to 5
    // stays 5.
    if (!is_omega(x) && x < y.count && x >= threshold) {
      out.push_back({y.place, omega_count});
    } else {
      out.push_back(y);
    }
  }
}

}  // namespace vesk::coverability
