/*
 * Checks the two written forms of a name, plain and braced, and that reading undoes quoting.
 * read_name takes a token from the front of a text and returns what follows it, quote_name chooses
 * the form, and unquote_name accepts a whole written name.
 */
#include "net/names.hpp"

#include <gtest/gtest.h>

#include "net/failures.hpp"

namespace vesk {
namespace {

struct ReadCase {
  std::string_view text;
  std::optional<std::string> name;  // nothing: no name can be read
  std::string_view rest;
};

TEST(ReadName, ReadsPlainAndBracedNames) {
  // Blanks after the name are skipped in the rest, but a leading blank means no name. Inside
  // braces a backslash escapes a brace or a backslash and is otherwise kept, so "{a\}" never
  // closes.
  const ReadCase cases[] = {
      {"p1 -> t2", "p1", "-> t2"},
      {"p1", "p1", ""},
      {"a-b", "a", "-b"},
      {"{}", "", ""},
      {"{a b}  c", "a b", "c"},
      {"{x\\}y}", "x}y", ""},
      {"{x\\ny}", "x\\ny", ""},
      {"{a{b}", "a{b", ""},
      {"{a\\\\b}\t\r\nz", "a\\b", "z"},
      {"'t_0", "'t_0", ""},
      {"12", "12", ""},
      {"{abc", std::nullopt, ""},
      {"-x", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"{a\\", std::nullopt, ""},
      {"{a\\}", std::nullopt, ""},
      {" p", std::nullopt, ""},
      {"\xc3\xa9t", std::nullopt, ""},
  };
  for (const ReadCase& c : cases) {
    const auto token = read_name(c.text);
    ASSERT_EQ(token.has_value(), c.name.has_value()) << c.text;
    if (!token) continue;
    EXPECT_EQ(token->name, *c.name) << c.text;
    EXPECT_EQ(token->rest, c.rest) << c.text;
  }
}

TEST(QuoteName, BracesWhatIsNotAPlainName) {
  // Inside the added braces, braces and backslashes get a backslash; a dot or a blank just needs
  // the braces.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"p1", "p1"},         {"", "{}"},       {"a b", "{a b}"},           {"x{y", "{x\\{y}"},
      {"a\\b", "{a\\\\b}"}, {"t.1", "{t.1}"}, {"\xc3\xa9", "{\xc3\xa9}"}, {"}", "{\\}}"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(quote_name(name), quoted) << name;
}

TEST(QuoteName, ReadingTheQuotedFormGivesTheNameBack) {
  for (std::string_view name : {"", "p", "a b", "{", "}", "\\", "\\n", "x{y}z", "t.1|t.2", "\t"}) {
    const auto token = read_name(quote_name(name));
    ASSERT_TRUE(token.has_value()) << name;
    EXPECT_EQ(token->name, name);
    EXPECT_EQ(unquote_name(quote_name(name)), name);
  }
}

TEST(UnquoteName, ReadsWrittenForms) {
  EXPECT_EQ(unquote_name("{a\\}b}"), "a}b");
  // Text after the closing brace is ignored, and a text without an opening brace comes back as it
  // is.
  EXPECT_EQ(unquote_name("{a}bc"), "a");
  EXPECT_EQ(unquote_name("p.1"), "p.1");
  EXPECT_EQ(unquote_name("{}"), "");
  // Empty and unclosed texts throw here, where read_name would report no name.
  for (std::string_view bad : {"", "{", "{ab", "{a\\"}) {
    EXPECT_THROW(unquote_name(bad), FrVesk) << bad;
  }
}

}  // namespace
}  // namespace vesk
