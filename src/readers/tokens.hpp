#pragma once
// Token readers shared by the line notations (.net, .ndr and the script
// lines). Every reader looks only at the very start of its text, never skips
// blanks before its token and always skips the whole run of blanks after it,
// so the rest it returns starts at the next token.
#include <cstdint>
#include <optional>
#include <string_view>

#include "net/parsed_net.hpp"

namespace vesk::readers {

// Space, tab, line feed and carriage return: the token separators of every
// line notation (a form feed or vertical tab is not one).
inline constexpr std::string_view blank_characters = " \t\n\r";

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view skip_blanks(std::string_view text);

// True when the text holds nothing but blanks.
bool is_blank_text(std::string_view text);

struct IntegerToken {
  std::int32_t value;
  std::string_view rest;
};

// A count: decimal digits, optionally followed directly by "K" (times 1000)
// or "M" (times 1000000). Nothing when the text does not begin with a digit,
// and also when the value does not fit in a signed 32-bit integer: such a
// count is refused rather than wrapped, so that no count can turn into the
// omega marking or a negative weight.
std::optional<IntegerToken> read_count(std::string_view text);

// An optional "-" followed by decimal digits ("+" is refused).
std::optional<IntegerToken> read_integer_token(std::string_view text);

enum class IntegerScan { Absent, Value, OutOfRange };

// The same token, telling a missing integer from one whose digits leave the
// 32-bit range (callers that turn an oversized value into their own message
// need the difference). On OutOfRange, rest is after the digits and blanks.
struct IntegerScanResult {
  IntegerScan status;
  std::int32_t value;
  std::string_view rest;
};
IntegerScanResult scan_integer_token(std::string_view text);

// A decimal real number of the drawing notation, tested for its form only:
// digits and minus signs, optionally a point and more digits. With
// point_required, a token without a point is refused unless it reaches the
// end of the text. Returns the rest after the token and its blanks.
std::optional<std::string_view> read_real_token(std::string_view text, bool point_required = false);

// The anchor words of the drawing notation.
enum class Anchor { C, E, N, NE, NW, S, SE, SW, W };

struct AnchorToken {
  Anchor anchor;
  std::string_view rest;
};

// The longest anchor word at the start of the text ("ne" before "n"); no
// word boundary is needed after it.
std::optional<AnchorToken> parse_anchor(std::string_view text);

// The mark before an arc's count that selects its kind: "!-"
// (stopwatch-inhibitor), "!" (stopwatch), "?-" (inhibitor) or "?" (test); the
// "-" must follow directly. Nothing for any other text.
struct ArcMark {
  ArcKind kind;
  std::size_t length;
};
std::optional<ArcMark> read_arc_mark(std::string_view text);

}  // namespace vesk::readers
