/*
 * Exercises the small list builders of the net code: mapping index pairs to display names, filling
 * arrays by calling a rule or element function for each index, and merging sorted int lists. The
 * rules are small objects built around input tables that the test owns, and the tabulating call
 * supplies the indices from 0 up. Failures are part of the contract, so lookups that find nothing
 * are expected to throw unless the rule has a fallback value.
 */
#include "net/list_helpers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "net/failures.hpp"

namespace vesk {
namespace {

// Place 1 is stored in its braced form so that tests can tell quoted from unquoted names. Label
// index -1 means no label, and both transitions share label string 0.
Net two_place_net() {
  Net net;
  net.place_names = {"p", "{a b}"};
  net.place_labels = {{"{}", "l"}, {-1, 1}};
  net.transition_names = {"t", "u"};
  net.transition_labels = {{"x"}, {0, 0}};
  return net;
}

// Level 1 turns each count into 1, level 2 keeps it, and level 3 counts down: {3, 0} becomes 3, 2
// and 1 of "p". The braces of place 1 are taken off at all three levels.
TEST(MapIndexPairsToNames, LevelDecidesTheCounts) {
  const Net net = two_place_net();
  const std::vector<CountedIndex> entries{{3, 0}, {1, 1}};
  const PlaceDisplayName places{net, false};
  EXPECT_EQ(map_index_pairs_to_names(entries, places, 1), (std::vector<CountedName>{{1, "p"}, {1, "a b"}}));
  EXPECT_EQ(map_index_pairs_to_names(entries, places, 2), (std::vector<CountedName>{{3, "p"}, {1, "a b"}}));
  EXPECT_EQ(map_index_pairs_to_names(entries, places, 3),
            (std::vector<CountedName>{{3, "p"}, {2, "p"}, {1, "p"}, {1, "a b"}}));
  // A count of -1 is not counted down at level 3; it stays a single entry.
  const std::vector<CountedIndex> omega{{-1, 0}};
  EXPECT_EQ(map_index_pairs_to_names(omega, places, 3), (std::vector<CountedName>{{-1, "p"}}));
  EXPECT_EQ(map_index_pairs_to_names(omega, places, 2), (std::vector<CountedName>{{-1, "p"}}));
  EXPECT_TRUE(map_index_pairs_to_names({}, places, 3).empty());
}

TEST(MapIndexPairsToNames, DisplayNamesOfLabelsAndObservables) {
  Net net = two_place_net();
  const std::vector<CountedIndex> first{{1, 0}};
  EXPECT_EQ(map_index_pairs_to_names(first, TransitionDisplayName{net, true}, 2)[0].text, "x");
  EXPECT_EQ(map_index_pairs_to_names(first, TransitionDisplayName{net, false}, 2)[0].text, "t");
  EXPECT_EQ(map_index_pairs_to_names(first, PlaceDisplayName{net, true}, 2)[0].text, "");
  EXPECT_EQ((PlaceDisplayName{net, false}(1)), "{a b}");
  // Indices from the number of places upward address the observables of a data module. With two
  // places, index 3 is observable 3 - 2 = 1, so it throws until a module is attached and then
  // gives "y".
  EXPECT_THROW((PlaceDisplayName{net, false}(3)), InternalError);
  auto module = std::make_shared<DataModuleBinding>();
  module->observable_names = {"x", "y"};
  net.data_module = module;
  EXPECT_EQ((PlaceDisplayName{net, false}(3)), "y");
  EXPECT_EQ((PlaceDisplayName{net, true}(2)), "x");
}

TEST(TabulateStringArray, ElementFunctions) {
  int calls = 0;
  const auto none = tabulate_string_array(
      [&](std::size_t) {
        ++calls;
        return std::string();
      },
      0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(tabulate_string_array(EmptyTextAt{}, 4), std::vector<std::string>(4));

  const std::vector<std::string> written{"{a b}", "{}", "p"};
  EXPECT_EQ(tabulate_string_array(UnquotedNameAt{written}, 3), (std::vector<std::string>{"a b", "", "p"}));

  // Nonzero bytes become 1, and the width 2 cuts off the third column: {0, 5, 0} gives {0, 1}.
  const std::vector<std::vector<std::uint8_t>> rows{{0, 5, 0}, {1, 0, 0}};
  EXPECT_EQ(tabulate_string_array(BooleanRowAt{rows, 2}, 2), (std::vector<RelationRow>{{0, 1}, {1, 0}}));

  std::ostringstream err;
  const char* strings[] = {"", "ab", "c"};
  EXPECT_EQ(tabulate_string_array(CStringAt{strings, 3, err}, 3), (std::vector<std::string>{"", "ab", "c"}));
  // A null entry writes the message and throws Bye. The stream also served the good table above,
  // so the exact match shows that one wrote nothing.
  const char* broken[] = {"a", nullptr};
  EXPECT_THROW(tabulate_string_array(CStringAt{broken, 2, err}, 2), Bye);
  EXPECT_EQ(err.str(), "bad string table in data module\n");
}

TEST(TabulateArray, Rules) {
  const std::vector<std::int32_t> a{4, 5, 6};
  EXPECT_EQ(tabulate_array(3, ZeroRule{}), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(tabulate_array(3, CopyRule{a}), a);
  const std::vector<std::string> labels{"{}", "a", "{}"};
  // A label gives its own position and "{}" gives -1.
  EXPECT_EQ(tabulate_array(3, LabelIndexRule{labels}), (std::vector<std::int32_t>{-1, 1, -1}));
  const std::vector<std::string> names{"x", "y"};
  const std::vector<std::string> wanted{"y", "z", "x"};
  // The first argument is the answer for a wanted name that is not found, here "z".
  EXPECT_EQ(tabulate_array(3, NamePositionRule{-7, names, wanted}), (std::vector<std::int32_t>{1, -7, 0}));
  const std::vector<std::int32_t> b{6, 4};
  EXPECT_EQ(tabulate_array(2, PositionRule{a, b}), (std::vector<std::int32_t>{2, 0}));
  const std::vector<std::int32_t> missing{9};
  EXPECT_THROW(tabulate_array(1, PositionRule{a, missing}), InternalError);
  const std::vector<std::int32_t> y{1}, x{2, 3}, r{4};
  // The bounds 1 and 3 split the index range: 0 reads y, 1 and 2 read x, and 3 reads r. Index 4
  // would be r[1], past its end, so it throws.
  EXPECT_EQ(tabulate_array(4, ConcatenationRule{1, 3, y, x, r}), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_THROW(tabulate_array(5, ConcatenationRule{1, 3, y, x, r}), InternalError);
  const std::vector<std::optional<std::int32_t>> v{2, std::nullopt};
  EXPECT_EQ(tabulate_array(2, OptionalSelectionRule{a, v}), (std::vector<std::int32_t>{6, 0}));
}

TEST(TabulateArray, ClockBoundRule) {
  Net net;
  net.intervals = {TimeInterval{encode_bound(2, false), encode_bound(5, false)},
                   TimeInterval{encode_bound(3, true), std::nullopt}};
  const std::vector<std::int32_t> transitions{0, 1};
  const std::vector<std::int32_t> clocks{10, 10};
  EXPECT_EQ(tabulate_array(2, ClockBoundRule{4, clocks, net, transitions, std::nullopt}),
            (std::vector<std::int32_t>{6, 3}));
  // An empty selection yields 0. The transition without an upper end yields 3 under both first
  // arguments, 4 and 1, while the bounded one goes from 6 to 11.
  const std::vector<std::optional<std::int32_t>> v{std::nullopt, 1, 0};
  EXPECT_EQ(tabulate_array(3, ClockBoundRule{1, clocks, net, transitions, v}),
            (std::vector<std::int32_t>{0, 3, 11}));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(SortedIntLists, SubtractMergeAndPositions) {
  using List = std::vector<std::int32_t>;
  // One output list serves all the calls, so each must replace what the last one left.
  List out;
  // The first list is taken out of the second, one occurrence per element, so one of the two 3s
  // stays.
  subtract_sorted_int_lists(List{3}, List{3, 3, 5}, out);
  EXPECT_EQ(out, (List{3, 5}));
  subtract_sorted_int_lists(List{}, List{1, 2}, out);
  EXPECT_EQ(out, (List{1, 2}));
  merge_sorted_int_lists(List{2, 4}, List{1, 4}, out);
  EXPECT_EQ(out, (List{1, 2, 4, 4}));
  positions_of_sorted_sublist(0, List{3, 7}, List{1, 3, 5, 7}, out);
  EXPECT_EQ(out, (List{1, 3}));
  // The first argument is added to each position, and equal elements take successive ones: 2 + 0
  // and 2 + 1.
  positions_of_sorted_sublist(2, List{3, 3}, List{3, 3}, out);
  EXPECT_EQ(out, (List{2, 3}));
  EXPECT_THROW(positions_of_sorted_sublist(0, List{8}, List{1, 3}, out), InternalError);
}

}  // namespace
}  // namespace vesk
