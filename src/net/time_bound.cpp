#include "net/time_bound.hpp"

#include <ostream>

namespace vesk {

namespace {

// A reader's endpoint argument: n >= 0 closed at n, n < 0 open at -(n+1).
// The magnitude is computed in 64 bits so that the smallest int32 is refused
// rather than wrapped.
TimeBound decode_endpoint(std::int32_t n) {
  const bool open = n < 0;
  const std::int64_t magnitude = open ? -(std::int64_t{n} + 1) : std::int64_t{n};
  if (magnitude >= plus_infinity) throw BoundOverflow{};
  return encode_bound(static_cast<std::int32_t>(magnitude), open);
}

// An interval [lower, upper] with an upper bound is empty when upper lies below
// lower, or at the same value with either end open.
bool is_empty_interval(TimeBound lower, TimeBound upper) {
  const std::int32_t vl = bound_value(lower);
  const std::int32_t vu = bound_value(upper);
  return vu < vl || (vu == vl && (bound_is_open(lower) || bound_is_open(upper)));
}

}  // namespace

TimeInterval make_time_interval(std::int32_t upper, std::int32_t lower) {
  const TimeBound low = decode_endpoint(lower);
  if (upper == -1) return TimeInterval{low, std::nullopt};
  const TimeBound up = decode_endpoint(upper);
  if (is_empty_interval(low, up)) throw EmptyInterval{};
  return TimeInterval{low, up};
}

TimeInterval intersect_time_intervals(const TimeInterval& current, const TimeInterval& added,
                                      std::string_view transition_name, std::ostream& err) {
  const TimeBound lower = lower_bound_below(current.lower, added.lower) ? added.lower : current.lower;
  std::optional<TimeBound> upper = current.upper;
  if (!current.upper) {
    upper = added.upper;
  } else if (added.upper && upper_bound_below(*current.upper, *added.upper)) {
    upper = added.upper;
  }
  if (upper && is_empty_interval(lower, *upper)) {
    err << "empty time interval for transition " << transition_name;
    err << "\n";
    err.flush();
    throw Bye{};
  }
  return TimeInterval{lower, upper};
}

}  // namespace vesk
