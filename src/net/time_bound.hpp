#pragma once
// Time bounds: every time value of the system (static intervals, firing-domain
// entries) is one 32-bit word carrying a signed value, an infinity and an
// open/closed flag together:
//
//   bits 0-29  magnitude (all ones is infinity)
//   bit 30     sign: the value is minus the magnitude
//   bit 31     open endpoint
//
// Read as values the infinities are +1073741823 and -1073741823, so the
// endpoint comparisons order them after and before every finite value without
// a special case. No operation builds a negative zero.
//
// Everything here is allocation-free; the comparisons sit in the inner loops of
// the class constructions.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "net/failures.hpp"

namespace vesk {

using TimeBound = std::uint32_t;

inline constexpr TimeBound open_bit = 0x80000000u;
inline constexpr TimeBound sign_bit = 0x40000000u;
inline constexpr TimeBound magnitude_mask = 0x3fffffffu;
inline constexpr TimeBound plus_infinity = 0x3fffffffu;
inline constexpr TimeBound minus_infinity = 0x7fffffffu;
inline constexpr TimeBound closed_zero = 0u;
// The largest magnitude a finite bound can carry.
inline constexpr std::uint32_t max_finite_magnitude = 0x3ffffffeu;

// The value of an infinite bound asked for as a plain integer.
struct Undef {};

constexpr std::uint32_t bound_magnitude(TimeBound b) { return b & magnitude_mask; }
constexpr bool bound_is_open(TimeBound b) { return (b & open_bit) != 0; }
constexpr bool bound_is_negative(TimeBound b) { return (b & sign_bit) != 0; }

// v(b): infinities read as +-1073741823.
constexpr std::int32_t bound_value(TimeBound b) {
  const auto m = static_cast<std::int32_t>(bound_magnitude(b));
  return bound_is_negative(b) ? -m : m;
}

constexpr bool is_plus_infinity(TimeBound b) { return (b & ~open_bit) == plus_infinity; }
constexpr bool is_minus_infinity(TimeBound b) { return (b & ~open_bit) == minus_infinity; }
constexpr bool is_infinite_bound(TimeBound b) { return bound_magnitude(b) == magnitude_mask; }
// "Finite" in the sense the firing-domain code uses: not +infinity, open or not.
constexpr bool is_finite_bound(TimeBound b) { return !is_plus_infinity(b); }

constexpr TimeBound with_open(TimeBound b, bool open) { return open ? (b | open_bit) : (b & ~open_bit); }

// Encodes a finite value without a range check; |value| must not exceed
// max_finite_magnitude.
constexpr TimeBound encode_bound(std::int32_t value, bool open) {
  const TimeBound magnitude =
      value < 0 ? static_cast<TimeBound>(-static_cast<std::int64_t>(value)) : static_cast<TimeBound>(value);
  return magnitude | (value < 0 ? sign_bit : 0u) | (open ? open_bit : 0u);
}

// Encodes a value computed in 64 bits (sums, scaled bounds, discrete-time
// shifts); raises BoundOverflow when it would not fit the 30-bit magnitude.
// Inline: the closures make a few of these per domain entry.
inline TimeBound make_bound(std::int64_t value, bool open) {
  const std::int64_t magnitude = value < 0 ? -value : value;
  if (magnitude > max_finite_magnitude) throw BoundOverflow{};
  return encode_bound(static_cast<std::int32_t>(value), open);
}

// The signed value negated, openness kept; +infinity becomes -infinity and the
// closed or open zero stays a positive zero.
constexpr TimeBound negate_bound(TimeBound b) {
  if (bound_magnitude(b) == 0) return b & open_bit;
  return b ^ sign_bit;
}

// True when y is a strictly tighter (smaller) upper endpoint than x.
constexpr bool upper_bound_below(TimeBound x, TimeBound y) {
  const std::int32_t vx = bound_value(x);
  const std::int32_t vy = bound_value(y);
  return vy < vx || (vy == vx && bound_is_open(y) && !bound_is_open(x));
}

// True when y is a strictly tighter (larger) lower endpoint than x.
constexpr bool lower_bound_below(TimeBound x, TimeBound y) {
  const std::int32_t vx = bound_value(x);
  const std::int32_t vy = bound_value(y);
  return vx < vy || (vx == vy && !bound_is_open(x) && bound_is_open(y));
}

// v(b) ignoring the open bit; raises Undef for either infinity. Inline: the
// class steps read every endpoint of a newly enabled transition through it.
inline std::int32_t closed_bound_value(TimeBound b) {
  if (is_infinite_bound(b)) throw Undef{};
  return bound_value(b);
}

// v(x) + v(y), open when either is open. Both operands finite; raises
// BoundOverflow when the magnitude of the result would reach infinity.
inline TimeBound add_time_bounds(TimeBound x, TimeBound y) {
  return make_bound(std::int64_t{bound_value(x)} + bound_value(y), bound_is_open(x) || bound_is_open(y));
}

// v(y) - v(x) (second minus first), open when either is open; same range rule.
inline TimeBound sub_time_bounds(TimeBound x, TimeBound y) {
  return make_bound(std::int64_t{bound_value(y)} - bound_value(x), bound_is_open(x) || bound_is_open(y));
}
inline TimeBound subtract_time_bounds(TimeBound x, TimeBound y) { return sub_time_bounds(x, y); }

// The static firing interval of a transition. An interval unbounded above has
// no upper word: an absent upper bound is its only form of infinity.
struct TimeInterval {
  TimeBound lower = closed_zero;
  std::optional<TimeBound> upper;

  bool is_unbounded() const { return !upper.has_value(); }
  friend bool operator==(const TimeInterval&, const TimeInterval&) = default;
};

// Endpoints in the readers' argument encoding: n >= 0 is closed at n, n < 0 is
// open at -(n+1), and an upper argument of -1 means no upper bound.
// Raises BoundOverflow (range checks first), then EmptyInterval.
TimeInterval make_time_interval(std::int32_t upper, std::int32_t lower);

// The intersection of the interval a transition holds (current) with one just
// read or fused in (added). An empty result writes
// "empty time interval for transition <name>" to err, flushes it and raises Bye.
TimeInterval intersect_time_intervals(const TimeInterval& current, const TimeInterval& added,
                                      std::string_view transition_name, std::ostream& err);

}  // namespace vesk
