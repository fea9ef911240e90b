#pragma once
// The two readings of a firing-domain word. Every bound of a domain, stored or
// expanded, is one 32-bit word:
//
//   integer form    (-W, -M, -Wm, -Mm, -S, -E): a signed count of time units,
//                   +infinity 0x3fffffff, -infinity its negation; all bounds
//                   closed.
//   time-bound form (-Ws, the strong construction): the net model's TimeBound
//                   bit layout (sign, open endpoint, 30-bit magnitude), held in
//                   the same int32 word.
//
// The domain algorithms are written once, as templates over a form; a form
// says which words are infinite, how two words combine, and when one word is
// tighter than another. Sums are taken in 64 bits (`Wide`) so that comparing
// a path against a stored entry never wraps; only a sum that is stored is
// narrowed back, and one that leaves the 30-bit range raises BoundOverflow
// instead of turning into the infinity code.
#include <cstdint>

#include "net/failures.hpp"
#include "net/time_bound.hpp"

namespace vesk::classes {

using BoundWord = std::int32_t;

enum class BoundForm : std::uint8_t { integer, time_bound };

inline constexpr BoundWord integer_infinity = 0x3fffffff;

// The value of a closed, finite static endpoint, for the integer-form
// constructions. Their nets have closed endpoints only (an open one sends the
// net to the time-bound constructions), so an open endpoint is refused like an
// infinite one: Undef.
inline std::int32_t closed_endpoint_value(TimeBound b) {
  if (bound_is_open(b)) throw Undef{};
  return closed_bound_value(b);
}

struct IntegerBounds {
  using Wide = std::int64_t;
  static constexpr BoundForm form = BoundForm::integer;
  static constexpr BoundWord zero = 0;
  static constexpr BoundWord infinity = integer_infinity;
  // Stored bounds order as signed words in the class trees of this form.
  static constexpr bool signed_word_order = true;

  static constexpr bool is_plus_infinity(BoundWord w) { return w == infinity; }
  static constexpr bool is_infinite(BoundWord w) { return w == infinity || w == -infinity; }
  static constexpr Wide wide(BoundWord w) { return w; }
  // upper - lower.
  static constexpr Wide difference(BoundWord upper, BoundWord lower) { return Wide{upper} - Wide{lower}; }
  static constexpr Wide sum(BoundWord a, BoundWord b) { return Wide{a} + Wide{b}; }
  // y lies strictly below x as an upper endpoint.
  static constexpr bool upper_below(Wide x, Wide y) { return y < x; }
  // x lies strictly below y as a lower endpoint.
  static constexpr bool lower_below(Wide x, Wide y) { return x < y; }
  static constexpr bool same(Wide x, Wide y) { return x == y; }
  static BoundWord narrow(Wide v) {
    if (v > max_finite_magnitude || v < -std::int64_t{max_finite_magnitude}) throw BoundOverflow{};
    return static_cast<BoundWord>(v);
  }
  // The word's contribution to a domain hash.
  static constexpr std::int32_t value(BoundWord w) { return w; }
  // The closed bound v, and a static endpoint of the net as a word of this form.
  static BoundWord closed(std::int64_t v) { return narrow(v); }
  static BoundWord endpoint(TimeBound b);

  // The clock-space rules' operations (see TimeBounds); every bound of this
  // form is closed, so they reduce to plain arithmetic. A precedence bound has
  // no strict form here: the nets with priorities run the time-bound form.
  static constexpr BoundWord neg(BoundWord w) { return -w; }
  static constexpr Wide lower_sum(BoundWord d, BoundWord a) { return sum(d, a); }
  static constexpr BoundWord flip(BoundWord w) { return w; }
  static constexpr bool reaches(Wide lo, Wide hi) { return lo <= hi; }
};

struct TimeBounds {
  struct Wide {
    std::int64_t value = 0;
    bool open = false;
  };
  static constexpr BoundForm form = BoundForm::time_bound;
  static constexpr BoundWord zero = static_cast<BoundWord>(closed_zero);
  static constexpr BoundWord infinity = static_cast<BoundWord>(plus_infinity);
  // Stored bounds order as unsigned words, so an open bound follows a closed
  // one of the same value.
  static constexpr bool signed_word_order = false;

  static constexpr TimeBound bits(BoundWord w) { return static_cast<TimeBound>(w); }
  // Infinity ignores the open bit.
  static constexpr bool is_plus_infinity(BoundWord w) { return vesk::is_plus_infinity(bits(w)); }
  static constexpr bool is_infinite(BoundWord w) { return is_infinite_bound(bits(w)); }
  static constexpr Wide wide(BoundWord w) { return {bound_value(bits(w)), bound_is_open(bits(w))}; }
  static constexpr Wide difference(BoundWord upper, BoundWord lower) {
    return {std::int64_t{bound_value(bits(upper))} - bound_value(bits(lower)),
            bound_is_open(bits(upper)) || bound_is_open(bits(lower))};
  }
  static constexpr Wide sum(BoundWord a, BoundWord b) {
    return {std::int64_t{bound_value(bits(a))} + bound_value(bits(b)),
            bound_is_open(bits(a)) || bound_is_open(bits(b))};
  }
  static constexpr bool upper_below(Wide x, Wide y) {
    return y.value < x.value || (y.value == x.value && y.open && !x.open);
  }
  static constexpr bool lower_below(Wide x, Wide y) {
    return x.value < y.value || (x.value == y.value && !x.open && y.open);
  }
  static constexpr bool same(Wide x, Wide y) { return x.value == y.value && x.open == y.open; }
  static BoundWord narrow(Wide v) { return static_cast<BoundWord>(make_bound(v.value, v.open)); }
  static constexpr std::int32_t value(BoundWord w) { return bound_value(bits(w)); }
  static BoundWord closed(std::int64_t v) { return narrow({v, false}); }
  static constexpr BoundWord endpoint(TimeBound b) { return static_cast<BoundWord>(b); }

  // The value negated, the open bit kept (+infinity becomes -infinity).
  static constexpr BoundWord neg(BoundWord w) { return static_cast<BoundWord>(negate_bound(bits(w))); }
  // A difference bound d added to a lower endpoint a, as the threshold that a
  // clock must stay below: strict exactly when a is open and d closed.
  static constexpr Wide lower_sum(BoundWord d, BoundWord a) {
    return {std::int64_t{bound_value(bits(d))} + bound_value(bits(a)),
            bound_is_open(bits(a)) && !bound_is_open(bits(d))};
  }
  // The upper endpoint that ends just before the lower endpoint w.
  static constexpr BoundWord flip(BoundWord w) { return static_cast<BoundWord>(bits(w) ^ open_bit); }
  // lo does not lie above hi: [lo, hi] is not empty.
  static constexpr bool reaches(Wide lo, Wide hi) {
    return lo.value < hi.value || (lo.value == hi.value && !lo.open && !hi.open);
  }
};

inline BoundWord IntegerBounds::endpoint(TimeBound b) { return closed_endpoint_value(b); }

}  // namespace vesk::classes
