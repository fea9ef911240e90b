#pragma once
// Rebalancing shared by every balanced store (markings, data states, classes,
// essential states): the shapes of these trees decide the order in which
// stored states are walked, so every store must rotate exactly alike.
//
// The trees live in arenas and are linked by 32-bit references; nodes are
// relinked in place. A store describes its arena through a Nodes type:
//
//   Nodes::Ref                               the reference type
//   Nodes::nil                               the empty tree (static constexpr Ref)
//   std::uint8_t height(Ref) const           0 for nil, 1 for a leaf
//   Ref left(Ref) const, Ref right(Ref) const
//   void set_links(Ref node, Ref left, Ref right, std::uint8_t height)
//
// AvlNodes below is a ready-made arena of links whose node i belongs to the
// store's entry i.
//
// After inserting below a node, the caller hands the node and its grown
// subtree to finish_right_insert or finish_left_insert, which rebuilds the
// node with its new height and, when the grown side is two higher, rotates:
// a single rotation when the grown subtree's outer child is strictly higher
// than its inner child, otherwise a double rotation through the inner child.
// Heights are 8-bit; the difference is taken on 8 bits.
#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

namespace avl_detail {
inline std::uint8_t above(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((a > b ? a : b) + 1);
}
}  // namespace avl_detail

// node: the node whose right subtree was inserted into (its entry and left
// subtree are kept); new_right: the result of that insertion, never empty.
// Returns the root of the rebuilt subtree.
template <class Nodes>
typename Nodes::Ref finish_right_insert(Nodes& nodes, typename Nodes::Ref node,
                                        typename Nodes::Ref new_right) {
  using avl_detail::above;
  const auto l = nodes.left(node);
  const std::uint8_t hl = nodes.height(l);
  const std::uint8_t hr = nodes.height(new_right);
  if (static_cast<std::uint8_t>(hr - hl) != 2) {
    nodes.set_links(node, l, new_right, above(hl, hr));
    return node;
  }
  const auto rl = nodes.left(new_right);
  const auto rr = nodes.right(new_right);
  if (nodes.height(rl) < nodes.height(rr)) {
    nodes.set_links(node, l, rl, above(hl, nodes.height(rl)));
    nodes.set_links(new_right, node, rr, above(nodes.height(node), nodes.height(rr)));
    return new_right;
  }
  const auto rll = nodes.left(rl);
  const auto rlr = nodes.right(rl);
  nodes.set_links(node, l, rll, above(hl, nodes.height(rll)));
  nodes.set_links(new_right, rlr, rr, above(nodes.height(rlr), nodes.height(rr)));
  nodes.set_links(rl, node, new_right, above(nodes.height(node), nodes.height(new_right)));
  return rl;
}

// The mirror image of finish_right_insert.
template <class Nodes>
typename Nodes::Ref finish_left_insert(Nodes& nodes, typename Nodes::Ref node, typename Nodes::Ref new_left) {
  using avl_detail::above;
  const auto r = nodes.right(node);
  const std::uint8_t hr = nodes.height(r);
  const std::uint8_t hl = nodes.height(new_left);
  if (static_cast<std::uint8_t>(hl - hr) != 2) {
    nodes.set_links(node, new_left, r, above(hl, hr));
    return node;
  }
  const auto ll = nodes.left(new_left);
  const auto lr = nodes.right(new_left);
  if (nodes.height(lr) < nodes.height(ll)) {
    nodes.set_links(node, lr, r, above(nodes.height(lr), hr));
    nodes.set_links(new_left, ll, node, above(nodes.height(ll), nodes.height(node)));
    return new_left;
  }
  const auto lrl = nodes.left(lr);
  const auto lrr = nodes.right(lr);
  nodes.set_links(new_left, ll, lrl, above(nodes.height(ll), nodes.height(lrl)));
  nodes.set_links(node, lrr, r, above(nodes.height(lrr), hr));
  nodes.set_links(lr, new_left, node, above(nodes.height(new_left), nodes.height(node)));
  return lr;
}

enum class AvlStep : std::uint8_t { left, right, stop };

template <class Ref>
struct AvlInsertResult {
  Ref root;  // the new root (unchanged when nothing was inserted)
  Ref node;  // the node created, or the node where the descent stopped
  bool inserted;
};

// Iterative insertion. step(ref) tells where the new entry goes relative to
// the entry of node ref (AvlStep::stop ends the descent there and leaves the
// tree as it was: an entry found, or a caller's own reason to stop).
// make_node() creates the new leaf (height 1, no children) and returns it.
// The path is kept in a fixed array: 8-bit heights bound the depth.
template <class Nodes, class Step, class Make>
AvlInsertResult<typename Nodes::Ref> avl_insert(Nodes& nodes, typename Nodes::Ref root, Step&& step,
                                                Make&& make_node) {
  using Ref = typename Nodes::Ref;
  struct Visit {
    Ref node;
    bool went_right;
  };
  std::array<Visit, 256> path;
  std::size_t depth = 0;
  for (Ref at = root; at != Nodes::nil;) {
    const AvlStep s = step(at);
    if (s == AvlStep::stop) return {root, at, false};
    path[depth++] = Visit{at, s == AvlStep::right};
    at = s == AvlStep::right ? nodes.right(at) : nodes.left(at);
  }
  const Ref created = make_node();
  Ref sub = created;
  while (depth > 0) {
    const Visit v = path[--depth];
    sub = v.went_right ? finish_right_insert(nodes, v.node, sub) : finish_left_insert(nodes, v.node, sub);
  }
  return {sub, created, true};
}

// The store check behind "isavl": every node's subtrees differ in height by
// at most 1 and its recorded height is one more than the larger. Iterative.
template <class Nodes>
bool is_avl(const Nodes& nodes, typename Nodes::Ref root) {
  using Ref = typename Nodes::Ref;
  if (root == Nodes::nil) return true;
  std::vector<Ref> pending{root};
  while (!pending.empty()) {
    const Ref n = pending.back();
    pending.pop_back();
    const Ref l = nodes.left(n);
    const Ref r = nodes.right(n);
    const int hl = nodes.height(l);
    const int hr = nodes.height(r);
    if (hl - hr > 1 || hr - hl > 1) return false;
    if (nodes.height(n) != (hl > hr ? hl : hr) + 1) return false;
    if (r != Nodes::nil) pending.push_back(r);
    if (l != Nodes::nil) pending.push_back(l);
  }
  return true;
}

// Links of a tree whose node i stands for entry i of the owning store.
class AvlNodes {
 public:
  using Ref = std::uint32_t;
  static constexpr Ref nil = 0xffffffffu;

  // Appends a leaf and returns its reference (the next entry index).
  Ref add_leaf() {
    links_.push_back(Link{});
    return static_cast<Ref>(links_.size() - 1);
  }
  std::uint8_t height(Ref n) const { return n == nil ? 0 : links_[n].height; }
  Ref left(Ref n) const { return links_[n].left; }
  Ref right(Ref n) const { return links_[n].right; }
  void set_links(Ref n, Ref l, Ref r, std::uint8_t h) { links_[n] = Link{l, r, h}; }
  std::size_t size() const { return links_.size(); }
  std::size_t bytes() const { return links_.capacity() * sizeof(Link); }
  void clear() { links_.clear(); }

 private:
  struct Link {
    Ref left = nil;
    Ref right = nil;
    std::uint8_t height = 1;
  };
  std::vector<Link> links_;
};

}  // namespace vesk
