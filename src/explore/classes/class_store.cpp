/*
 * Compares two sorted cell lists in one pass; the result places the stored marking relative to the
 * candidate.
 */
#include "explore/classes/class_store.hpp"

#include <algorithm>

namespace vesk::classes {

MarkingOrder compare_pair_order(SparseMarkingView stored, SparseMarkingView candidate) {
  const std::size_t n = std::min(stored.size(), candidate.size());
  for (std::size_t i = 0; i < n; ++i) {
    const MarkingCell a = stored[i];
    const MarkingCell b = candidate[i];
    // A stored (2, 5) is less than a candidate (3, 1): counts matter only at equal places.
    if (a.place != b.place) return a.place < b.place ? MarkingOrder::less : MarkingOrder::greater;
    if (a.count != b.count) return a.count < b.count ? MarkingOrder::less : MarkingOrder::greater;
  }
  if (stored.size() == candidate.size()) return MarkingOrder::equal;
  return stored.size() < candidate.size() ? MarkingOrder::less : MarkingOrder::greater;
}

}  // namespace vesk::classes
