#pragma once
// What a transition needs from its input places, one condition per place in
// ascending place order, and the tests made on a dense marking with them.
// Counts compare as plain signed integers, so an omega count (-1) satisfies no
// condition on its place.
#include <cstdint>
#include <span>

#include "net/marking.hpp"

namespace vesk {

// Ordinary, test and inhibitor arcs of one place: the place must hold at
// least `need` tokens and, when `inhibitor` is above 0, fewer than
// `inhibitor`. `consume` is the summed ordinary weight.
struct InputCondition {
  std::int32_t place = 0;
  std::int32_t consume = 0;
  std::int32_t need = 0;
  std::int32_t inhibitor = 0;  // 0: no inhibitor
  friend bool operator==(const InputCondition&, const InputCondition&) = default;
};

// Stopwatch and stopwatch-inhibitor arcs of one place: at least `stopwatch`
// tokens and, when `stopwatch_inhibitor` is above 0, fewer than that.
struct StopwatchCondition {
  std::int32_t place = 0;
  std::int32_t consume = 0;
  std::int32_t stopwatch = 0;
  std::int32_t stopwatch_inhibitor = 0;  // 0: none
  friend bool operator==(const StopwatchCondition&, const StopwatchCondition&) = default;
};

// Every condition holds on the marking (indexed by place); the empty list holds.
bool conditions_hold(std::span<const InputCondition> conditions, std::span<const TokenCount> marking);
bool conditions_hold(std::span<const StopwatchCondition> conditions, std::span<const TokenCount> marking);

// 0 when the conditions do not hold, else how many times the transition is
// enabled at once, -1 for no limit (also for the empty list).
std::int32_t enabling_degree(std::span<const InputCondition> conditions, std::span<const TokenCount> marking);

// (place, need) of the conditions without inhibitor, in list order.
SparseMarking pairs_from_chain(std::span<const InputCondition> conditions);
// (place, inhibitor) of the conditions with an inhibitor, in list order.
SparseMarking pairs_from_chain_2(std::span<const InputCondition> conditions);

}  // namespace vesk
