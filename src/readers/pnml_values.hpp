#pragma once
// Numbers of a PNML document come as element texts: markings, interval bounds
// and arc weights. This module turns them into integers and intervals and
// composes the reader's messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/time_bound.hpp"

namespace vesk::readers {

// The first failure of a parse. Either its message was already written when
// it happened (a name clash, an empty intersection), or it is a line still to
// be written once the document has been parsed.
struct DeferredFailure {
  bool already_reported = false;
  std::string message;
};

using FailureCell = std::optional<DeferredFailure>;

// Only the first failure of a parse is kept; later ones are dropped.
void record_failure(FailureCell& cell, DeferredFailure failure);
void record_message(FailureCell& cell, std::string message);

// "unexpected error in pnml parser (" context "), please report it".
std::string pnml_internal_error(std::string_view context);

// The message for a value text that does not convert.
std::string bad_int_conversion_message(std::string_view text);

// Marker value of the one-byte text "w" (omega marking, omega weight).
inline constexpr std::int32_t pnml_omega = -1;

// A value text as a non-negative 32-bit integer: leading white space, an
// optional "+", digits, anything after them ignored. The exact text "w" gives
// pnml_omega when omega is allowed. Negative numbers and numbers beyond the
// 32-bit range do not convert: no value of the document may turn into the
// omega marker or an open endpoint by its sign.
std::optional<std::int32_t> pnml_int_value(std::string_view text, bool omega_allowed);

// The interval of a transition from its closure keyword and bound texts.
// Conversion and closure failures are recorded in the cell and a substitute
// interval is still built (bound 0; [0,0] for an unknown closure). Raises
// BoundOverflow or EmptyInterval when the endpoints make no interval.
TimeInterval pnml_interval_bounds(FailureCell& failure, std::string_view closure, std::string_view lower_text,
                                  std::string_view upper_text);

}  // namespace vesk::readers
