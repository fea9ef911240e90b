#pragma once
// The marking-keyed search tree that every store of markings descends (the
// marking graphs, the covering-step graphs, and the class, essential-state
// and stopwatch stores, whose trees of markings hold their states): one
// descent over the shared rebalancing rule, the order of a new marking
// against a stored one, and the stopping test's witness rule. The tree's
// shape is observable (the stopping test only looks at the states on the
// descent), so every store orders and rotates alike.
//
// A store brings its nodes (the Nodes of net/avl_rebalance.hpp) and two
// questions about the node reached:
//   order_of(at) -> Order   the new marking against the stored one: less goes
//                           left, greater right, equal is found
//   witness(at) -> bool     asked for a node ordered below the new marking,
//                           only under the stopping test: the new marking
//                           strictly covers it and the witness rule counts
//                           it; the descent then ends with the witness
// Without a stopping test the order is the plain order of markings; with it
// the covering order, in which a strictly covered marking always lies below.
#include <cstdint>

#include "graph/stored_graph.hpp"
#include "net/avl_rebalance.hpp"
#include "net/data_module_binding.hpp"

namespace vesk::store {

enum class Order : std::int8_t { less = -1, equal = 0, greater = 1 };

enum class TreeAnswer : std::uint8_t { found, inserted, witness };

// The order of two data words, read as signed numbers, in the order type of
// the store that asks (a new word against a stored one, or the other way).
template <class O = Order>
O word_order(DataWord a, DataWord b) {
  const auto x = static_cast<std::int64_t>(a);
  const auto y = static_cast<std::int64_t>(b);
  return x < y ? O::less : (x > y ? O::greater : O::equal);
}

// The order of two data states: the words first without a stopping test,
// the markings first with it (the covering order then decides, the words
// only between equal markings). The words a and b stand in the order that
// marking_order compares the markings.
template <class MarkingOrderOf>
auto state_order(bool data_states, bool covering, DataWord a, DataWord b, MarkingOrderOf&& marking_order) {
  using O = decltype(marking_order());
  if (!data_states) return marking_order();
  if (!covering) {
    const O o = word_order<O>(a, b);
    return o != O::equal ? o : marking_order();
  }
  const O o = marking_order();
  return o != O::equal ? o : word_order<O>(a, b);
}

template <class Ref>
struct TreeResult {
  TreeAnswer answer = TreeAnswer::found;
  // found: the stored node; inserted: the new node; witness: the stored node
  // that the new marking strictly covers (the tree is left as it was).
  Ref node;
};

template <class Nodes, class OrderOf, class Witness, class MakeLeaf>
TreeResult<typename Nodes::Ref> find_or_insert(Nodes& nodes, typename Nodes::Ref& root, OrderOf&& order_of,
                                               Witness&& witness, MakeLeaf&& make_leaf) {
  using Ref = typename Nodes::Ref;
  Ref covered = Nodes::nil;
  const AvlInsertResult<Ref> r = avl_insert(
      nodes, root,
      [&](Ref at) {
        const Order o = order_of(at);
        if (o == Order::equal) return AvlStep::stop;
        if (o == Order::less) return AvlStep::left;
        if (witness(at)) {
          covered = at;
          return AvlStep::stop;
        }
        return AvlStep::right;
      },
      make_leaf);
  if (r.inserted) {
    root = r.root;
    return {TreeAnswer::inserted, r.node};
  }
  if (covered != Nodes::nil) return {TreeAnswer::witness, covered};
  return {TreeAnswer::found, r.node};
}

// The witness rule: whether a stored state that a new state's marking
// strictly covers counts for the stopping test. Breadth-first it must lie on
// the chain of parents from `parent` (the chain ends at the initial state,
// index 0); depth-first on the search's path or stack, which is where a
// state's link holds one (or it is the initial state).
template <graph::StoredGraphView G>
bool counts_for_stopping(const G& g, typename G::State stored, typename G::State parent, bool depth_first) {
  if (depth_first) return g.is_state(g.link(stored)) || g.index(stored) == 0;
  for (typename G::State c = parent; g.is_state(c); c = g.link(c)) {
    if (c == stored) return true;
    if (static_cast<std::int32_t>(g.index(c)) <= 0) return false;
  }
  return false;
}

}  // namespace vesk::store
