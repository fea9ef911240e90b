/*
 * Runs tables of texts through readers that take one token off the front: a count with a
 * multiplier, a signed integer, the form of a real number and an anchor word. A successful read
 * hands back the rest of the text with the blanks after the token already dropped, so reads can be
 * chained. A text that doesn't begin with the token gives an empty optional, and the loops then
 * move to the next row without comparing values. scan_integer_token returns a status instead,
 * which keeps the two kinds of failure apart.
 */
#include "readers/tokens.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk::readers {
namespace {

// In rows with read false, value and rest are fillers: the loops go on to the next row before
// comparing them.
struct CountCase {
  std::string text;
  bool read;
  std::int32_t value;
  std::string rest;
};

// A multiplier must be a capital directly after the digits: "3K" is 3000, but "5k" and "3 K" leave
// the letter in the rest. The range applies to the product, so "2147484K" fails at 2147484000
// although its digits alone would fit.
TEST(ReadCount, DigitsMultipliersAndRest) {
  const CountCase cases[] = {
      {"12 )", true, 12, ")"},
      {"007", true, 7, ""},
      {"3K", true, 3000, ""},
      {"2M n", true, 2000000, "n"},
      {"5k", true, 5, "k"},
      {"3 K", true, 3, "K"},
      {"12x", true, 12, "x"},
      {"0\n", true, 0, ""},
      {"2147483647", true, 2147483647, ""},
      {"K", false, 0, ""},
      {"+3", false, 0, ""},
      {"-3", false, 0, ""},
      {" 3", false, 0, ""},
      {"", false, 0, ""},
      // Values that leave the 32-bit range are refused instead of wrapping.
      {"2147483648", false, 0, ""},
      {"4294967295", false, 0, ""},
      {"99999999999999999999999", false, 0, ""},
      {"5000M", false, 0, ""},
      {"2147484K", false, 0, ""},
  };
  for (const CountCase& c : cases) {
    const auto count = read_count(c.text);
    // ASSERT ends the test at the first mismatch, since a count expected but absent must not be
    // dereferenced below.
    ASSERT_EQ(count.has_value(), c.read) << c.text;
    if (!count) continue;
    EXPECT_EQ(count->value, c.value) << c.text;
    EXPECT_EQ(count->rest, c.rest) << c.text;
  }
}

// Only a minus is taken as a sign, and it needs a digit after it. The lowest value is written as
// -2147483647 - 1 because the literal 2147483648 doesn't fit a 32-bit int.
TEST(ReadIntegerToken, SignsAndRange) {
  const CountCase cases[] = {
      {"-12 \t x", true, -12, "x"}, {"007", true, 7, ""},         {"12abc", true, 12, "abc"},
      {"3.5", true, 3, ".5"},       {"4-1", true, 4, "-1"},       {"-2147483648", true, -2147483647 - 1, ""},
      {"-", false, 0, ""},          {"-x", false, 0, ""},         {"+3", false, 0, ""},
      {"", false, 0, ""},           {"2147483648", false, 0, ""}, {"-2147483649", false, 0, ""},
  };
  for (const CountCase& c : cases) {
    const auto token = read_integer_token(c.text);
    ASSERT_EQ(token.has_value(), c.read) << c.text;
    if (!token) continue;
    EXPECT_EQ(token->value, c.value) << c.text;
    EXPECT_EQ(token->rest, c.rest) << c.text;
  }
  // A number out of range is still consumed with its blanks, so the caller can go on at "n";
  // Absent means that no number was there.
  const IntegerScanResult big = scan_integer_token("99999999999 n");
  EXPECT_EQ(big.status, IntegerScan::OutOfRange);
  EXPECT_EQ(big.rest, "n");
  EXPECT_EQ(scan_integer_token("x").status, IntegerScan::Absent);
}

// No value is returned, only the rest. A lone "-" or "." passes, an exponent isn't part of the
// token ("1e5" leaves "e5") and a second point ends it. With point_required, "12 y" is refused,
// yet "12" at the end of the text passes.
TEST(ReadRealToken, FormOnly) {
  struct RealCase {
    std::string text;
    bool point_required;
    bool read;
    std::string rest;
  };
  const RealCase cases[] = {
      {"12.5 y", false, true, "y"}, {"12.5y", false, true, "y"}, {"12.5", false, true, ""},
      {"1.2.3", false, true, ".3"}, {"1e5", false, true, "e5"},  {"7.", false, true, ""},
      {".5 a", false, true, "a"},   {"- a", false, true, "a"},   {". a", false, true, "a"},
      {"1-2 a", false, true, "a"},  {"--5 a", false, true, "a"}, {"+5", false, false, ""},
      {"abc", false, false, ""},    {"", false, false, ""},      {"12 y", true, false, ""},
      {"12.0 y", true, true, "y"},  {"12", true, true, ""},      {". y", true, true, "y"},
  };
  for (const RealCase& c : cases) {
    const auto rest = read_real_token(c.text, c.point_required);
    ASSERT_EQ(rest.has_value(), c.read) << c.text;
    if (rest) {
      EXPECT_EQ(*rest, c.rest) << c.text;
    }
  }
}

// Two letters win over one where they form an anchor: "ne2" gives NE and leaves "2", while "nn"
// gives N and leaves "n". Nothing has to separate the word from what follows.
TEST(ParseAnchor, LongestWordWithoutBoundary) {
  struct AnchorCase {
    std::string text;
    bool read;
    Anchor anchor;
    std::string rest;
  };
  const AnchorCase cases[] = {
      {"ne  word", true, Anchor::NE, "word"},
      {"n", true, Anchor::N, ""},
      {"ne2", true, Anchor::NE, "2"},
      {"nn", true, Anchor::N, "n"},
      {"sw\n", true, Anchor::SW, ""},
      {"se", true, Anchor::SE, ""},
      {"s x", true, Anchor::S, "x"},
      {"nw", true, Anchor::NW, ""},
      {"c", true, Anchor::C, ""},
      {"e", true, Anchor::E, ""},
      {"w", true, Anchor::W, ""},
      {"x", false, Anchor::C, ""},
      {"", false, Anchor::C, ""},
      {" n", false, Anchor::C, ""},
  };
  for (const AnchorCase& c : cases) {
    const auto token = parse_anchor(c.text);
    ASSERT_EQ(token.has_value(), c.read) << c.text;
    if (!token) continue;
    EXPECT_EQ(token->anchor, c.anchor) << c.text;
    EXPECT_EQ(token->rest, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace vesk::readers
