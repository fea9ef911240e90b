/*
 * Pins the decimal reader to tables of accepted prefixes and refused texts, and the list lookup to
 * exact, case-sensitive matches over literal lists and owned strings alike.
 */
#include "net/decimal.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

TEST(ParseDecimalInt, ConvertsLeadingDigits) {
  // Reading stops at the first character after the digits, so "3.5" gives 3, and a tilde counts as
  // a minus sign. The lowest int32 is spelled -2147483647 - 1 because 2147483648 does not fit an
  // int literal.
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"42", 42},   {"  42", 42},  {"+7", 7},      {"-7", -7},
      {"~7", -7},   {"007", 7},    {"12abc", 12},  {"3.5", 3},
      {"5K", 5},    {"\t9", 9},    {"\v\f\r\n 1", 1},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) {
    const auto parsed = parse_decimal_int(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, value) << text;
  }
}

TEST(ParseDecimalInt, RefusesMissingDigitsAndOutOfRangeNumbers) {
  // A digit must follow the sign at once, so "- 3" fails although blanks before a number are
  // accepted.
  for (std::string_view text : {"", " ", "+", "- 3", "+-3", "abc", "x12", "2147483648",
                                "-2147483649", "4294967295", "99999999999999999999"}) {
    EXPECT_FALSE(parse_decimal_int(text).has_value()) << text;
  }
}

TEST(StringInList, ComparesWholeStrings) {
  EXPECT_FALSE(string_in_list(std::initializer_list<std::string_view>{}, "-S"));
  EXPECT_TRUE(string_in_list({"-W", "-S"}, "-S"));
  EXPECT_FALSE(string_in_list({"-W", "-S"}, "-s"));
  EXPECT_FALSE(string_in_list({"-Ws"}, "-W"));
  const std::vector<std::string> owned{"net", "ndr"};
  EXPECT_TRUE(string_in_list(owned, "ndr"));
}

}  // namespace
}  // namespace vesk
