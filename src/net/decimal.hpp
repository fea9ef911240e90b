#pragma once
// String membership and the conversion of decimal integer texts.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

bool string_in_list(std::span<const std::string> list, std::string_view s);
bool string_in_list(std::span<const std::string_view> list, std::string_view s);
bool string_in_list(std::initializer_list<std::string_view> list, std::string_view s);

// Leading white space (space and \t..\r), an optional sign "+", "-" or "~",
// then a run of decimal digits; whatever follows the digits is ignored.
// Nothing when no digit comes right after the white space or the sign, and
// nothing when the number lies outside the int32 range (it is never wrapped).
std::optional<std::int32_t> parse_decimal_int(std::string_view text);

}  // namespace vesk
