#include "net/decimal.hpp"

#include <algorithm>

namespace vesk {

bool string_in_list(std::span<const std::string> list, std::string_view s) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return e == s; });
}

bool string_in_list(std::span<const std::string_view> list, std::string_view s) {
  return std::any_of(list.begin(), list.end(), [&](std::string_view e) { return e == s; });
}

bool string_in_list(std::initializer_list<std::string_view> list, std::string_view s) {
  return string_in_list(std::span<const std::string_view>(list.begin(), list.size()), s);
}

std::optional<std::int32_t> parse_decimal_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '~')) {
    negative = text[i] != '+';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  // The magnitude is gathered in 64 bits and refused as soon as it leaves
  // the range of the sign read, so no digit run can wrap.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace vesk
