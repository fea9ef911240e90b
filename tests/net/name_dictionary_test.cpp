/*
 * Tests the balanced name tree behind a net under construction, along with the id dictionary and
 * the label tables built from node labels. Nodes enter the tree through declare_place, and the
 * tests then inspect its shape through root, left, right and height or list it with a walk. Node
 * addresses must survive growth and moves, since other structures hold pointers to them.
 */
#include "net/name_dictionary.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "net/parsed_net.hpp"

namespace vesk {
namespace {

struct Shape {
  std::string name;
  int height;
};

// Only place names are returned; the walk puts transitions in a separate list.
std::vector<std::string> walked_names(ParsedNet& net) {
  std::vector<NetNode*> places;
  std::vector<NetNode*> transitions;
  bool has_relations = false;
  walk_name_dictionary(net.names, places, transitions, has_relations);
  std::vector<std::string> names;
  for (NetNode* p : places) names.push_back(p->name);
  return names;
}

ParsedNet places_named(std::initializer_list<std::string_view> names) {
  ParsedNet net;
  std::ostringstream err;
  for (std::string_view name : names) declare_place(name, net, err);
  return net;
}

// A missing child is written as "-", so the shape tests can compare plain strings.
std::string node_name(const NameDictionary& d, NameDictionary::Ref r) {
  return r == NameDictionary::nil ? "-" : d.entry(r).name;
}

TEST(NameDictionary, WalksInUnsignedByteOrder) {
  // Bytes compare as unsigned, so "\xff" comes last and "a\x80" follows "ab"; signed characters
  // would put both earlier.
  ParsedNet net = places_named({"b", "a", "ab", "B", "\xff", "", "a\x80"});
  EXPECT_EQ(walked_names(net), (std::vector<std::string>{"", "B", "a", "ab", "a\x80", "b", "\xff"}));
  EXPECT_TRUE(net.names.is_balanced());
}

TEST(NameDictionary, RotatesLikeAnAvlTree) {
  // Inserting 1, 2, 3 needs a single rotation and 3, 1, 2 a double one; both end with 2 on top.
  for (const auto& order :
       {std::vector<std::string_view>{"1", "2", "3"}, std::vector<std::string_view>{"3", "1", "2"}}) {
    ParsedNet net;
    std::ostringstream err;
    for (std::string_view name : order) declare_place(name, net, err);
    const NameDictionary& d = net.names;
    EXPECT_EQ(node_name(d, d.root()), "2");
    EXPECT_EQ(d.height(d.root()), 2);
  }
  // Adding 6 leaves root 2 with subtree heights 1 and 3. A left rotation lifts 4 to the root and
  // hands its left child 3 to 2.
  ParsedNet net = places_named({"2", "1", "4", "3", "5", "6"});
  const NameDictionary& d = net.names;
  const auto root = d.root();
  EXPECT_EQ(node_name(d, root), "4");
  EXPECT_EQ(d.height(root), 3);
  const auto left = d.left(root);
  EXPECT_EQ(node_name(d, left), "2");
  EXPECT_EQ(node_name(d, d.left(left)), "1");
  EXPECT_EQ(node_name(d, d.right(left)), "3");
  const auto right = d.right(root);
  EXPECT_EQ(node_name(d, right), "5");
  EXPECT_EQ(node_name(d, d.left(right)), "-");
  EXPECT_EQ(node_name(d, d.right(right)), "6");
}

TEST(NameDictionary, AnExistingNameChangesNothing) {
  ParsedNet net = places_named({"m", "c", "x"});
  const auto root = net.names.root();
  std::ostringstream err;
  NetNode* before = find_node(net, "c");
  NetNode& again = declare_place("c", net, err);
  // The address is compared, not just the name, because redeclaring must give back the very same
  // node.
  EXPECT_EQ(&again, before);
  EXPECT_EQ(net.names.root(), root);
  EXPECT_EQ(net.names.size(), 3u);
  EXPECT_EQ(find_node(net, "absent"), nullptr);
}

TEST(NameDictionary, ScalesToManyNamesWithStableNodes) {
  ParsedNet net;
  std::ostringstream err;
  std::vector<NetNode*> first;
  for (int i = 0; i < 20000; ++i) first.push_back(&declare_place("p" + std::to_string(i), net, err));
  // The pointers were taken during growth and before the move, so both must leave the nodes where
  // they are.
  ParsedNet moved = std::move(net);
  for (int i = 0; i < 20000; i += 997) {
    EXPECT_EQ(find_node(moved, "p" + std::to_string(i)), first[static_cast<std::size_t>(i)]);
  }
  EXPECT_TRUE(moved.names.is_balanced());
  // An AVL tree of 20,000 entries is at most about 1.44 * log2(20002), near 20.6, levels high.
  EXPECT_LE(moved.names.height(moved.names.root()), 21);
}

TEST(IdDictionary, KeepsTheFirstValue) {
  IdDictionary<int> ids;
  EXPECT_EQ(ids.insert_name("p1", 1), 1);
  EXPECT_EQ(ids.insert_name("p2", 2), 2);
  // The return value is the one held, so a repeated name yields its first value and 3 is dropped.
  EXPECT_EQ(ids.insert_name("p1", 3), 1);
  ASSERT_NE(ids.find("p2"), nullptr);
  EXPECT_EQ(*ids.find("p2"), 2);
  EXPECT_EQ(ids.find("p3"), nullptr);
}

TEST(LabelTable, OneEntryPerNodeOrMergedLabels) {
  struct Case {
    std::vector<std::string> labels;
    std::int32_t mode;
    LabelTable expected;
  };
  // Mode 0 keeps one string per node, with "{}" and index -1 for an empty label. Mode 1 stores
  // each distinct label once, in order of first use, and gives an empty label no string.
  const Case cases[] = {
      {{"a", "", "a"}, 0, {{"a", "{}", "a"}, {0, -1, 2}}},
      {{"a", "", "a"}, 1, {{"a"}, {0, -1, 0}}},
      {{"x y", "x y"}, 1, {{"{x y}"}, {0, 0}}},
      {{"b", "a", "b"}, 1, {{"b", "a"}, {0, 1, 0}}},
      {{}, 1, {{}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(build_label_table(c.labels, c.mode), c.expected);
}

TEST(LabelTable, QuoteNameListReadsNodeLabels) {
  ParsedNet net = places_named({"p", "q"});
  find_node(net, "p")->label = "l 1";
  // The table follows the order of this list, not the name order, so q comes first.
  std::vector<NetNode*> nodes{find_node(net, "q"), find_node(net, "p")};
  const LabelTable table = quote_name_list(nodes, 0);
  EXPECT_EQ(table.strings, (std::vector<std::string>{"{}", "{l 1}"}));
  EXPECT_EQ(table.indices, (std::vector<std::int32_t>{-1, 1}));
}

}  // namespace
}  // namespace vesk
