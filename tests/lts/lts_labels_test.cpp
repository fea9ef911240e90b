/*
 * Compares label text built from item lists, net names and index pairs with the exact strings
 * expected, both for quoted labels and for mec properties. Names lose their outer braces in
 * LtsNames; the append functions add quoting, counts and prefixes, and throw LtsWriteError for a
 * name they cannot spell, which refusal() turns into its message.
 */
#include "lts/lts_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lts/lts_error.hpp"
#include "lts/mec_names.hpp"
#include "net/net.hpp"

namespace vesk::lts {
namespace {

std::string label(std::vector<LabelItem> items, std::string_view prefix) {
  std::string out;
  append_transition_label(items, prefix, out);
  return out;
}

std::string refusal(auto&& write) {
  try {
    write();
  } catch (const LtsWriteError& e) {
    return e.message;
  }
  // An empty result means nothing was refused, so comparing it with a message fails.
  return "";
}

TEST(LtsLabels, TextOfItemLists) {
  struct Case {
    std::vector<LabelItem> items;
    const char* prefix;
    const char* want;
  };
  // A lone item of count 1 without a prefix stays bare; a prefix, another count or a second item
  // brings backquotes, and the prefix repeats per item. An empty name turns into i.
  const Case cases[] = {
      {{}, "", "i"},
      {{}, "E.", "i"},
      {{{1, "t1"}}, "", "t1"},
      {{{1, ""}}, "", "i"},
      {{{1, "t1"}}, "E.", "E.`t1`"},
      {{{2, "a"}, {1, "b"}}, "", "`a`*2 `b`"},
      {{{1, "p"}, {3, "r"}}, "S.", "S.`p` S.`r`*3"},
      {{{1, "x"}, {1, ""}}, "T.", "T.`x` T.`i`"},
      {{{-2, "v"}}, "S.", "S.`v`*-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(label(c.items, c.prefix), c.want);
  for (const char* bad : {"a`b", "a\"b", "a\nb", "tab\there"}) {
    EXPECT_EQ(refusal([&] { label({{1, bad}}, ""); }), "illegal name: " + std::string(bad));
    EXPECT_EQ(refusal([&] { label({{1, "ok"}, {2, bad}}, "E."); }), "illegal name: " + std::string(bad));
  }
}

TEST(LtsLabels, EncodingsMakeItemsFromPairs) {
  Net net;
  net.place_names = {"p", "{q r}"};
  net.transition_names = {"t"};
  const LtsNames names(net, false, false);
  EXPECT_EQ(names.state_name(1), "q r");  // unquoted
  const std::vector<IndexEntry> pairs{{1, 0}, {3, 1}};
  auto items = [&](std::int32_t code) {
    std::vector<LabelItem> out;
    append_label_items(pairs, code, names, NameSide::state, out);
    std::string text;
    for (const LabelItem& i : out) text += std::string(i.name) + ":" + std::to_string(i.count) + " ";
    return text;
  };
  EXPECT_EQ(items(1), "p:1 q r:1 ");
  EXPECT_EQ(items(2), "p:1 q r:3 ");
  // Encoding 3 counts down, so q r with count 3 appears for 3, 2 and 1; encoding 1 drops the
  // counts.
  EXPECT_EQ(items(3), "p:1 q r:3 q r:2 q r:1 ");
  EXPECT_THROW(names.state_name(2), InternalError);
}

TEST(LtsLabels, EdgeTextsPerColumn) {
  Net net;
  net.transition_names = {"go", "{}", "{a`b}"};
  const LtsNames names(net, false, false);
  EdgeLabelTexts texts(names, 1, "E.");
  EXPECT_EQ(texts.text(0, false), "go");
  EXPECT_EQ(texts.text(0, true), "E.`go`");
  EXPECT_EQ(texts.text(1, false), "i");
  EXPECT_EQ(texts.text(1, true), "E.`i`");
  EXPECT_EQ(texts.text(-1, true), "i");
  // The bad name is refused when its text is asked for; constructing the texts with it did not
  // throw.
  EXPECT_EQ(refusal([&] { texts.text(2, false); }), "illegal name: a`b");
  EdgeLabelTexts none(names, 0, "E.");
  EXPECT_EQ(none.text(0, true), "i");
}

TEST(MecNames, PropertyTextsAndRefusedNames) {
  auto text = [](std::vector<LabelItem> items) {
    std::string out;
    append_mec_properties(items, out);
    return out;
  };
  EXPECT_EQ(text({}), "");
  EXPECT_EQ(text({{1, "p"}}), "p");
  EXPECT_EQ(text({{1, "p"}, {2, "q"}}), "(p, q_2)");
  // An underscore inside a name is doubled, so the single one before a count stays
  // distinguishable: a_b with 3 gives a__b_3.
  EXPECT_EQ(text({{3, "a_b"}}), "a__b_3");
  EXPECT_EQ(text({{1, "_"}}), "__");
  EXPECT_EQ(text({{-2, "v"}}), "v_-2");
  EXPECT_EQ(text({{1, "_x9"}}), "__x9");
  EXPECT_EQ(refusal([&] { text({{1, ""}}); }), "mec name can't be empty");
  for (const char* bad : {"3p", "a-b", "a b", "p.q", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_EQ(refusal([&] { text({{1, "ok"}, {1, bad}}); }), "illegal mec name: " + std::string(bad));
  }
}

}  // namespace
}  // namespace vesk::lts
