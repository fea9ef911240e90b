/*
 * Turns the start of a text into a token and the text that follows it, so that callers parse a
 * line by feeding each returned rest to the next reader. The integer readers share one saturating
 * digit loop and differ in what they do with a sign, a suffix or an oversized value. Returned
 * rests are views into the caller's text, which must outlive them.
 */
#include "readers/tokens.hpp"

#include <limits>

namespace vesk::readers {

namespace {

constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();

struct DigitRun {
  std::int64_t value;  // saturated just above the 32-bit range
  std::size_t length;
};

// The decimal value of the digit run at the front of the text, saturated so
// that an arbitrarily long run cannot overflow while it is accumulated.
DigitRun read_digit_run(std::string_view text) {
  std::int64_t value = 0;
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) {
    // Digits past the limit are consumed but no longer added. The largest value this step can
    // produce is 21474836489, far inside 64 bits.
    if (value <= int32_max + 1) value = value * 10 + (text[i] - '0');
    ++i;
  }
  // 2147483648 is kept exact because "-2147483648" is a valid integer; anything larger collapses
  // to 2147483649.
  if (value > int32_max + 1) value = int32_max + 2;
  return {value, i};
}

}  // namespace

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

bool is_blank_text(std::string_view text) { return skip_blanks(text).empty(); }

std::optional<IntegerToken> read_count(std::string_view text) {
  if (text.empty() || !is_digit(text.front())) return std::nullopt;
  const DigitRun run = read_digit_run(text);
  std::int64_t value = run.value;
  std::size_t used = run.length;
  if (used < text.size() && (text[used] == 'K' || text[used] == 'M')) {
    // Even a saturated run times 1000000 fits in 64 bits, so the range test can wait: "2147483K"
    // passes and "2147484K" is refused.
    value *= text[used] == 'K' ? 1000 : 1000000;
    ++used;
  }
  if (value > int32_max) return std::nullopt;
  return IntegerToken{static_cast<std::int32_t>(value), skip_blanks(text.substr(used))};
}

IntegerScanResult scan_integer_token(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  const DigitRun run = read_digit_run(digits);
  // The rest is the original text, sign included, so "-x" comes back whole.
  if (run.length == 0) return {IntegerScan::Absent, 0, text};
  const std::string_view rest = skip_blanks(digits.substr(run.length));
  const std::int64_t value = negative ? -run.value : run.value;
  if (value > int32_max || value < -int32_max - 1) return {IntegerScan::OutOfRange, 0, rest};
  return {IntegerScan::Value, static_cast<std::int32_t>(value), rest};
}

std::optional<IntegerToken> read_integer_token(std::string_view text) {
  const IntegerScanResult scan = scan_integer_token(text);
  if (scan.status != IntegerScan::Value) return std::nullopt;
  return IntegerToken{scan.value, scan.rest};
}

// Minus signs are accepted anywhere before the point, so "1-2" is one token; no value is computed.
std::optional<std::string_view> read_real_token(std::string_view text, bool point_required) {
  std::size_t i = 0;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '-')) ++i;
  bool has_point = false;
  if (i < text.size() && text[i] == '.') {
    has_point = true;
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  if (i == 0) return std::nullopt;
  if (point_required && !has_point && i < text.size()) return std::nullopt;
  return skip_blanks(text.substr(i));
}

std::optional<ArcMark> read_arc_mark(std::string_view text) {
  // The two-character marks are tested first, since "!" would also match the start of "!-".
  if (text.starts_with("!-")) return ArcMark{ArcKind::StopwatchInhibitor, 2};
  if (text.starts_with("!")) return ArcMark{ArcKind::Stopwatch, 1};
  if (text.starts_with("?-")) return ArcMark{ArcKind::Inhibitor, 2};
  if (text.starts_with("?")) return ArcMark{ArcKind::Test, 1};
  return std::nullopt;
}

std::optional<AnchorToken> parse_anchor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The null character matches neither "e" nor "w", so a lone "n" or "s" falls through to the
  // plain anchor.
  const char second = text.size() > 1 ? text[1] : '\0';
  Anchor anchor;
  std::size_t used = 1;
  switch (text.front()) {
    case 'c': anchor = Anchor::C; break;
    case 'e': anchor = Anchor::E; break;
    case 'w': anchor = Anchor::W; break;
    case 'n': anchor = second == 'e' ? Anchor::NE : second == 'w' ? Anchor::NW : Anchor::N; break;
    case 's': anchor = second == 'e' ? Anchor::SE : second == 'w' ? Anchor::SW : Anchor::S; break;
    default: return std::nullopt;
  }
  if (anchor == Anchor::NE || anchor == Anchor::NW || anchor == Anchor::SE || anchor == Anchor::SW) used = 2;
  return AnchorToken{anchor, skip_blanks(text.substr(used))};
}

}  // namespace vesk::readers
