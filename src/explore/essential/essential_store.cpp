/*
 * Decides whether a candidate state is new or already stored, and adds it to the graph when new.
 * insert_essential_state uses hash indexes, or, under the stopping test, a tree of markings in
 * which each node leads to a tree of clock vectors, so that the search can also notice a covered
 * marking on the current path. The trees hold only links and share their numbering with the graph,
 * so leaves and graph entries must be added in step.
 */
#include "explore/essential/essential_store.hpp"

#include <algorithm>
#include <compare>

#include "explore/classes/class_store.hpp"
#include "explore/store/marking_tree.hpp"
#include "net/failures.hpp"

namespace vesk::essential {

// Drops the search structures and leaves the graph alone. The vectors are shrunk after clearing
// because clear by itself keeps their capacity.
void EssentialStore::release() {
  released_ = true;
  marking_index_.clear();
  state_index_.clear();
  marking_nodes_.clear();
  state_nodes_.clear();
  state_roots_.clear();
  state_roots_.shrink_to_fit();
  pending_.clear();
  pending_.shrink_to_fit();
  root_ = AvlNodes::nil;
}

// Depth first, each state in m's tree may have to be asked; otherwise one walk up from parent
// answers for all of them.
bool EssentialStore::on_current_path(MarkingNode m, StateIndex parent) {
  const EssentialStateGraph& g = *graph_;
  if (!settings_.depth_first) {
    // The witness rule, for every state of m at once: one of them is on the
    // chain of parents when the chain meets the marking.
    for (StateIndex x = parent; g.is_state(x); x = g.link(x)) {
      if (g.payload().marking_node(x) == m) return true;
      // Checked after the comparison, so the state that ends the walk is itself still matched
      // against m.
      if (g.number(x) <= 0) break;
    }
    return false;
  }
  // pending_ is an explicit stack, kept as a member so its capacity is reused. The root is pushed
  // untested, so m must already have a state in its tree.
  pending_.clear();
  pending_.push_back(state_roots_[m]);
  while (!pending_.empty()) {
    const StateIndex s = pending_.back();
    pending_.pop_back();
    if (store::counts_for_stopping(g, s, parent, true)) return true;
    if (state_nodes_.right(s) != AvlNodes::nil) pending_.push_back(state_nodes_.right(s));
    if (state_nodes_.left(s) != AvlNodes::nil) pending_.push_back(state_nodes_.left(s));
  }
  return false;
}

// Tree references are passed to the graph as state indices, so the two numbers must agree. A
// witness therefore takes a leaf too, though it is never linked into a tree.
StateIndex EssentialStore::new_state(MarkingNode m, const EssentialCandidate& c, StateIndex parent) {
  const StateIndex s = graph_->add_state(parent, m, c.clocks);
  if (settings_.stopping_test && state_nodes_.add_leaf() != s) {
    throw InternalError("state tree out of step, please report it");
  }
  return s;
}

// One index serves the graph's marking, the tree leaf and the entry in state_roots_. That root
// starts as nil, and the caller sets it if the marking joins the tree.
MarkingNode EssentialStore::new_marking_node(const EssentialCandidate& c) {
  const MarkingNode m = graph_->payload().add_marking(c.marking, c.enabled, c.data);
  if (!settings_.stopping_test) return m;
  if (marking_nodes_.add_leaf() != m) throw InternalError("marking tree out of step, please report it");
  state_roots_.push_back(AvlNodes::nil);
  return m;
}

InsertOutcome EssentialStore::insert_in_state_tree(MarkingNode m, const EssentialCandidate& c,
                                                   StateIndex parent) {
  StateIndex found = no_state;
  const auto step = [&](AvlNodes::Ref s) {
    const std::strong_ordering o = graph_->payload().compare_clocks(s, c.clocks);
    if (o == 0) {
      found = s;
      return AvlStep::stop;
    }
    // The stored state is the left operand, so less means the candidate has the greater clocks and
    // belongs to the right.
    return o < 0 ? AvlStep::right : AvlStep::left;
  };
  const AvlInsertResult<AvlNodes::Ref> r =
      avl_insert(state_nodes_, state_roots_[m], step, [&] { return new_state(m, c, parent); });
  if (!r.inserted) return {InsertKind::known_state, found};
  // Rebalancing can change the root, so it is written back after an insertion.
  state_roots_[m] = r.root;
  return {InsertKind::new_state, r.node};
}

namespace {

// Each step starts from the previous h, so the order of the values counts. Multiplying carries
// bits only upwards; the shift brings high bits down to the half that the hash functions keep.
struct Mixer {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  void mix(std::uint64_t v) {
    h = (h ^ v) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
};

}  // namespace

std::uint32_t EssentialStore::marking_hash(const EssentialCandidate& c) {
  Mixer m;
  for (const MarkingCell& cell : c.marking) {
    // The casts to 32 bits unsigned keep a negative number's sign bits out of the other half.
    // Place 3 with count 2 mixes 3 * 2^32 + 2.
    m.mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.place)) << 32) |
          static_cast<std::uint32_t>(cell.count));
  }
  m.mix(c.data);
  return static_cast<std::uint32_t>(m.h);
}

std::uint32_t EssentialStore::state_hash(MarkingNode node, std::span<const std::int32_t> clocks) {
  Mixer m;
  m.mix(node);
  // Two clocks a step: they are small, and most vectors are short.
  std::size_t i = 0;
  for (; i + 1 < clocks.size(); i += 2) {
    m.mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(clocks[i])) << 32) |
          static_cast<std::uint32_t>(clocks[i + 1]));
  }
  // An odd last clock goes in alone. {5} and {0, 5} mix the same word, but a node has one enabled
  // list and so one number of clocks.
  if (i < clocks.size()) m.mix(static_cast<std::uint32_t>(clocks[i]));
  return static_cast<std::uint32_t>(m.h);
}

// The hash only narrows the search; word and cells are compared in full, so a collision cannot
// merge two markings.
MarkingNode EssentialStore::find_or_add_marking(const EssentialCandidate& c) {
  const EssentialStates& states = graph_->payload();
  const std::uint64_t key = index_key(marking_hash(c));
  const std::uint32_t found = marking_index_.find(key, [&](MarkingNode node) {
    const SparseMarkingView m = states.marking_of(node);
    return states.data_word_of(node) == c.data && std::equal(m.begin(), m.end(), c.marking.begin(), c.marking.end());
  });
  if (found != store::HashSlots::none) return found;
  const MarkingNode node = new_marking_node(c);
  ++marking_counter_;
  marking_index_.add(key, node);
  return node;
}

InsertOutcome EssentialStore::insert_hashed(const EssentialCandidate& c, StateIndex parent) {
  // A node supplied by the caller skips the marking lookup, so it must be the node of this very
  // marking and word.
  const MarkingNode node = c.node != no_marking ? c.node : find_or_add_marking(c);
  const EssentialStates& states = graph_->payload();
  // A hash supplied with the candidate must equal what state_hash gives for this node and these
  // clocks, or a stored state would be missed and added twice.
  const std::uint64_t key = index_key(c.hashed ? c.hash : state_hash(node, c.clocks));
  const std::uint32_t found = state_index_.find(key, [&](StateIndex stored) {
    return states.marking_node(stored) == node && states.same_clocks(stored, c.clocks);
  });
  if (found != store::HashSlots::none) return {InsertKind::known_state, found};
  const StateIndex s = new_state(node, c, parent);
  state_index_.add(key, s);
  return {InsertKind::new_state, s};
}

// Neither path sees what the other has indexed, so the setting must not change once states are
// stored.
InsertOutcome EssentialStore::insert_essential_state(const EssentialCandidate& c, StateIndex parent) {
  if (settings_.stopping_test) return insert_in_trees(c, parent);
  return insert_hashed(c, parent);
}

InsertOutcome EssentialStore::insert_in_trees(const EssentialCandidate& c, StateIndex parent) {
  // The candidate against a stored marking; under the stopping test in the
  // covering order, whose covered flag the witness rule then reads.
  bool covered = false;
  const EssentialStates& states = graph_->payload();
  const bool data_states = states.data_states();
  const auto order_of = [&](AvlNodes::Ref node) {
    const SparseMarkingView stored = states.marking_of(node);
    const MarkingOrder o =
        store::state_order(data_states, settings_.stopping_test, states.data_word_of(node), c.data, [&] {
          if (!settings_.stopping_test) return classes::compare_pair_order(stored, c.marking);
          const MarkingComparison mc = compare_markings(stored, c.marking);
          // Equal markings cover nothing, whatever their words.
          covered = mc.covered && mc.order != MarkingOrder::equal;
          return mc.order;
        });
    if (o == MarkingOrder::equal) return store::Order::equal;
    // The comparison has the stored marking on the left, while the tree wants the candidate's
    // side, so the answer is turned round.
    return o == MarkingOrder::greater ? store::Order::less : store::Order::greater;
  };
  const auto witness = [&](AvlNodes::Ref node) {
    // covered holds the result of the latest comparison, so this must be asked about a node right
    // after order_of has compared it. The flag also spares the path search for markings that are
    // not covered.
    return settings_.stopping_test && covered && on_current_path(node, parent);
  };
  StateIndex created = no_state;
  const store::TreeResult<AvlNodes::Ref> r =
      store::find_or_insert(marking_nodes_, root_, order_of, witness, [&] {
        const MarkingNode m = new_marking_node(c);
        created = new_state(m, c, parent);
        // A new marking has no other state, so its first one becomes the root without a search.
        state_roots_[m] = created;
        return m;
      });
  switch (r.answer) {
    case store::TreeAnswer::inserted: ++marking_counter_; return {InsertKind::new_state, created};
    case store::TreeAnswer::witness: {
      // The covering candidate is numbered and kept, outside the trees.
      const MarkingNode m = new_marking_node(c);
      // The third value is the root state of the covered marking's tree, which need not be the
      // state found on the path. marking_counter_ does not rise for a witness.
      return {InsertKind::witness, new_state(m, c, parent), state_roots_[r.node]};
    }
    case store::TreeAnswer::found: break;
  }
  // The marking is known, so only the clocks can still make the state new.
  return insert_in_state_tree(r.node, c, parent);
}

}  // namespace vesk::essential
