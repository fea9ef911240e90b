/*
 * Evaluates a transition's input conditions against a dense marking and splits them into sparse
 * pairs. The yes/no tests stop at the first condition that fails, while the degree computation
 * repeats the same test and keeps the tightest limit over the list. Nothing is stored between
 * calls, and places index the marking unchecked, so each must lie inside it.
 */
#include "net/conditions.hpp"

namespace vesk {

namespace {

TokenCount count_at(std::span<const TokenCount> marking, std::int32_t place) {
  return marking[static_cast<std::size_t>(place)];
}

// The smaller of two degrees, -1 standing for no limit.
std::int32_t min_degree(std::int32_t a, std::int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

bool conditions_hold(std::span<const InputCondition> conditions, std::span<const TokenCount> marking) {
  for (const InputCondition& c : conditions) {
    const TokenCount n = count_at(marking, c.place);
    if (n < c.need) return false;
    // With need 1 and inhibitor 3, counts 1 and 2 pass, while 0 and 3 fail.
    if (c.inhibitor > 0 && n >= c.inhibitor) return false;
  }
  return true;
}

bool conditions_hold(std::span<const StopwatchCondition> conditions, std::span<const TokenCount> marking) {
  for (const StopwatchCondition& c : conditions) {
    const TokenCount n = count_at(marking, c.place);
    if (n < c.stopwatch) return false;
    if (c.stopwatch_inhibitor > 0 && n >= c.stopwatch_inhibitor) return false;
  }
  return true;
}

std::int32_t enabling_degree(std::span<const InputCondition> conditions,
                             std::span<const TokenCount> marking) {
  // Starts at no limit, so an empty list or one that consumes nothing yields -1.
  std::int32_t degree = -1;
  for (const InputCondition& c : conditions) {
    const TokenCount n = count_at(marking, c.place);
    if (n < c.need) return 0;
    std::int32_t own;
    if (c.inhibitor > 0) {
      if (n >= c.inhibitor) return 0;
      // With an inhibitor the divisor is the larger of the consumed and the
      // tested weight.
      own = c.need == 0 ? -1 : n / c.need;
    } else {
      own = c.consume == 0 ? -1 : n / c.consume;
    }
    // Counts 7 and 2 with consumed weights 2 and 1 give 3 and 2, hence degree 2.
    degree = min_degree(degree, own);
  }
  return degree;
}

SparseMarking pairs_from_chain(std::span<const InputCondition> conditions) {
  SparseMarking pairs;
  for (const InputCondition& c : conditions) {
    if (c.inhibitor == 0) pairs.push_back(MarkingCell{c.place, c.need});
  }
  return pairs;
}

SparseMarking pairs_from_chain_2(std::span<const InputCondition> conditions) {
  SparseMarking pairs;
  for (const InputCondition& c : conditions) {
    if (c.inhibitor != 0) pairs.push_back(MarkingCell{c.place, c.inhibitor});
  }
  return pairs;
}

}  // namespace vesk
