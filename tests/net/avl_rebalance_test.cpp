#include "net/avl_rebalance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A store of ints over AvlNodes: node i holds keys[i].
struct IntStore {
  AvlNodes nodes;
  std::vector<int> keys;
  AvlNodes::Ref root = AvlNodes::nil;

  bool insert(int key) {
    const auto result = avl_insert(
        nodes, root,
        [&](AvlNodes::Ref at) {
          if (key < keys[at]) return AvlStep::left;
          if (keys[at] < key) return AvlStep::right;
          return AvlStep::stop;
        },
        [&] {
          keys.push_back(key);
          return nodes.add_leaf();
        });
    root = result.root;
    return result.inserted;
  }

  // The shape as "(left key right)" with heights, "." for the empty tree.
  std::string shape(AvlNodes::Ref n) const {
    if (n == AvlNodes::nil) return ".";
    return "(" + shape(nodes.left(n)) + " " + std::to_string(keys[n]) + ":" +
           std::to_string(nodes.height(n)) + " " + shape(nodes.right(n)) + ")";
  }
  std::string shape() const { return shape(root); }

  void in_order(AvlNodes::Ref n, std::vector<int>& out) const {
    if (n == AvlNodes::nil) return;
    in_order(nodes.left(n), out);
    out.push_back(keys[n]);
    in_order(nodes.right(n), out);
  }
};

TEST(AvlRebalance, RotationsOfThreeInsertions) {
  struct Case {
    std::vector<int> keys;
    std::string shape;
  };
  const std::string balanced = "((. 1:1 .) 2:2 (. 3:1 .))";
  const std::vector<Case> cases = {
      {{1, 2, 3}, balanced},  // single rotation after a right insertion
      {{3, 2, 1}, balanced},  // its mirror
      {{1, 3, 2}, balanced},  // double rotation: the left grandchild of the right child rises
      {{3, 1, 2}, balanced},  // its mirror
      {{2, 1, 3}, balanced},  // no rotation
      {{1, 2}, "(. 1:2 (. 2:1 .))"},
  };
  for (const auto& c : cases) {
    IntStore store;
    for (const int k : c.keys) EXPECT_TRUE(store.insert(k));
    EXPECT_EQ(store.shape(), c.shape);
    EXPECT_TRUE(is_avl(store.nodes, store.root));
  }
}

TEST(AvlRebalance, DoubleRotationAtTheRoot) {
  // Root 2 with the leaf 1 and the right child 5 (children 4 and 6), one
  // higher than its sibling; 3 goes into the left subtree of 5, so the former
  // left grandchild 4 becomes the root.
  IntStore store;
  for (const int k : {2, 1, 5, 4, 6, 3}) store.insert(k);
  EXPECT_EQ(store.shape(), "(((. 1:1 .) 2:2 (. 3:1 .)) 4:3 (. 5:2 (. 6:1 .)))");
  IntStore mirror;
  for (const int k : {5, 6, 2, 3, 1, 4}) mirror.insert(k);
  EXPECT_EQ(mirror.shape(), "(((. 1:1 .) 2:2 .) 3:3 ((. 4:1 .) 5:2 (. 6:1 .)))");
}

TEST(AvlRebalance, RandomInsertionsStayBalancedAndOrdered) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> key(0, 5000);
  IntStore store;
  std::vector<int> inserted;
  for (int i = 0; i < 20000; ++i) {
    const int k = key(rng);
    const bool is_new = std::find(inserted.begin(), inserted.end(), k) == inserted.end();
    EXPECT_EQ(store.insert(k), is_new);
    if (is_new) inserted.push_back(k);
  }
  EXPECT_TRUE(is_avl(store.nodes, store.root));
  std::vector<int> walked;
  store.in_order(store.root, walked);
  std::sort(inserted.begin(), inserted.end());
  EXPECT_EQ(walked, inserted);
}

TEST(AvlRebalance, IsAvlFindsBadHeightsAndImbalance) {
  IntStore store;
  for (const int k : {2, 1, 3}) store.insert(k);
  EXPECT_TRUE(is_avl(store.nodes, AvlNodes::nil));
  const auto root = store.root;
  store.nodes.set_links(root, store.nodes.left(root), store.nodes.right(root), 3);
  EXPECT_FALSE(is_avl(store.nodes, root));
  // A chain 1 -> 2 -> 3 with honest heights is unbalanced.
  AvlNodes chain;
  const auto a = chain.add_leaf();
  const auto b = chain.add_leaf();
  const auto c = chain.add_leaf();
  chain.set_links(b, AvlNodes::nil, c, 2);
  chain.set_links(a, AvlNodes::nil, b, 3);
  EXPECT_FALSE(is_avl(chain, a));
  EXPECT_TRUE(is_avl(chain, b));
}

}  // namespace
}  // namespace vesk
