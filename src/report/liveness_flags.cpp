/*
 * Reduces the liveness flag vectors to totals and to a single all-set test, from which the report
 * draws its verdicts.
 */
#include "report/liveness_flags.hpp"

#include <algorithm>

namespace vesk::report {

namespace {
std::int64_t count_set(const std::vector<std::uint8_t>& v) {
  return std::count_if(v.begin(), v.end(), [](std::uint8_t b) { return b != 0; });
}
std::int64_t count_set(const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); }
}  // namespace

LivenessCounts count_liveness_flags(const LivenessFlags& flags) {
  // All four members have the same type, so this order must follow the declaration order in
  // LivenessCounts.
  return {count_set(flags.live_transitions), count_set(flags.dead_transitions), count_set(flags.live_states),
          count_set(flags.deadlock_states)};
}

// An empty vector gives true, so a net without transitions counts as all live.
bool all_flags_set(const std::vector<std::uint8_t>& flags) {
  return std::all_of(flags.begin(), flags.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace vesk::report
