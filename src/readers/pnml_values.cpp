/*
 * Turns PNML value texts into 32-bit integers and firing intervals. An interval is built by
 * converting both bound texts, choosing open or closed ends from the closure keyword, and passing
 * each end to make_time_interval as one signed code. Bad texts leave a message in the caller's
 * FailureCell and work goes on with substitutes, while an open upper end at 0 is thrown as an
 * exception.
 */
#include "readers/pnml_values.hpp"

#include <limits>

namespace vesk::readers {

namespace {

// The range from '\t' to '\r' also takes in line feed, vertical tab and form feed, independent of
// the locale.
constexpr bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Endpoints {
  bool lower_open;
  bool upper_open;
};

std::optional<Endpoints> closure_endpoints(std::string_view closure) {
  if (closure == "closed") return Endpoints{false, false};
  if (closure == "open") return Endpoints{true, true};
  if (closure == "closed-open") return Endpoints{false, true};
  if (closure == "open-closed") return Endpoints{true, false};
  return std::nullopt;
}

// The readers' endpoint argument: n closed, -n-1 open.
std::int32_t endpoint_code(std::int32_t value, bool open) { return open ? -value - 1 : value; }

// The 0 returned after a failure looks like a converted "0"; only the cell tells them apart.
std::int32_t converted_or_zero(FailureCell& failure, std::string_view text, bool omega_allowed) {
  const auto value = pnml_int_value(text, omega_allowed);
  if (!value) {
    record_message(failure, bad_int_conversion_message(text));
    return 0;
  }
  return *value;
}

}  // namespace

void record_failure(FailureCell& cell, DeferredFailure failure) {
  if (!cell) cell = std::move(failure);
}

void record_message(FailureCell& cell, std::string message) {
  record_failure(cell, DeferredFailure{false, std::move(message)});
}

std::string pnml_internal_error(std::string_view context) {
  std::string message = "unexpected error in pnml parser (";
  message += context;
  message += "), please report it";
  return message;
}

std::string bad_int_conversion_message(std::string_view text) {
  std::string context = "bad int conversion (";
  context += text;
  context += ')';
  return pnml_internal_error(context);
}

std::optional<std::int32_t> pnml_int_value(std::string_view text, bool omega_allowed) {
  if (text == "w") {
    if (omega_allowed) return pnml_omega;
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '~')) {
    // '~' is a minus sign here, just like '-'.
    negative = text[i] != '+';
    ++i;
  }
  // Empty text, a lone sign and a second sign all end here, since a digit must come next.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps the 64-bit value from overflowing, however long the digit run
    // is.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  // "-0" gives 0, but "-5" gives nothing.
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

TimeInterval pnml_interval_bounds(FailureCell& failure, std::string_view closure, std::string_view lower_text,
                                  std::string_view upper_text) {
  // The lower bound is converted first, so its message is the one kept when both bounds are bad.
  const std::int32_t lower = converted_or_zero(failure, lower_text, false);
  const bool unbounded = upper_text == "w";
  const std::int32_t upper = unbounded ? 0 : converted_or_zero(failure, upper_text, false);
  const auto endpoints = closure_endpoints(closure);
  if (!endpoints) {
    std::string context = "unknown interval closure ";
    context += closure;
    record_message(failure, pnml_internal_error(context));
    return make_time_interval(0, 0);
  }
  // For "open-closed" with bounds 2 and 5 the lower code is -3 and the upper code 5. The largest
  // bound, 2147483647, becomes -2147483648 when open, which still fits.
  const std::int32_t lower_code = endpoint_code(lower, endpoints->lower_open);
  // The upper end goes first in the call; without a bound, the closure's upper side has no effect.
  if (unbounded) return make_time_interval(-1, lower_code);
  if (endpoints->upper_open && upper == 0) {
    // An open upper end at 0 has no argument code of its own (-1 is the
    // infinite end) and is empty whatever the lower end; the lower end is
    // still range-checked first.
    make_time_interval(0, lower_code);
    throw EmptyInterval{};
  }
  return make_time_interval(endpoint_code(upper, endpoints->upper_open), lower_code);
}

}  // namespace vesk::readers
