#pragma once
// The store of one essential state construction: a balanced search tree of
// markings (data states in a graph of data states), each marking node
// holding a balanced tree of the states with that marking, ordered by their
// clock vectors. Both trees live in arenas
// beside the states and are relinked in place with the shared rebalancing
// rule: the marking tree's shape decides which markings the stopping test
// meets on a descent, so it must be the one every store builds.
//
// An insertion answers with a value: the state added, the stored state equal
// to the candidate, or a stopping-test witness. Only an addition changes the
// trees; a witness is numbered and kept in the states' arenas, outside them.
//
// Without the stopping test (or when it can never fire) the trees are never
// looked at (only the stopping test's descent depends on their shape), so
// the store is then two hash indexes alone, and builds no tree: markings to
// their nodes, and (node, clocks) to states.
// A candidate whose marking node the caller knows (a delay, or a firing
// remembered by its marking) skips the first.
//
// Data states are ordered by their words (as signed numbers) first, then by
// their markings; under the stopping test by the covering order of their
// markings first, then by their words. The stopping test looks at markings
// alone, so a witness may cover a state whose word differs.
#include <cstdint>
#include <span>
#include <vector>

#include "explore/essential/essential_graph.hpp"
#include "explore/store/hash_slots.hpp"
#include "graph/mapped_array.hpp"
#include "net/avl_rebalance.hpp"
#include "net/marking.hpp"

namespace vesk::essential {

enum class InsertKind : std::uint8_t { new_state, known_state, witness };

struct InsertOutcome {
  InsertKind kind = InsertKind::new_state;
  // new: the state added; known: the stored equal state; witness: the state
  // built from the candidate (numbered, not stored).
  StateIndex state = no_state;
  // witness: the first state of the marking that the candidate strictly covers.
  StateIndex covered = no_state;
};

struct EssentialStoreSettings {
  bool stopping_test = false;  // -s above 0: the covering order and witnesses
  bool depth_first = false;    // the stopping test's notion of the current path
};

// A candidate state. `enabled` is read only when the marking is new; `data`
// only in a graph of data states. `node`, when known, is the stored marking
// node of `marking` and `data`.
struct EssentialCandidate {
  SparseMarkingView marking;
  std::span<const TransitionIndex> enabled;
  std::span<const std::int32_t> clocks;
  DataWord data = 0;
  MarkingNode node = no_marking;
  // With the node: prefetch_state's answer for it and the clocks.
  std::uint32_t hash = 0;
  bool hashed = false;
};

class EssentialStore {
 public:
  EssentialStore(EssentialStateGraph& graph, const EssentialStoreSettings& settings)
      : graph_(&graph), settings_(settings) {}

  // parent: the state the new state's link names (none for the initial state
  // and in a breadth-first search without the stopping test).
  InsertOutcome insert_essential_state(const EssentialCandidate& c, StateIndex parent);

  // Before the first insertion: no new marking can strictly cover a stored
  // one (a positive place invariant), so the stopping test never fires and
  // the store is the hashed one of a run without it.
  void stopping_test_cannot_succeed() { settings_.stopping_test = false; }
  // Whether states are found by hash (no stopping test).
  bool hashed() const { return !settings_.stopping_test; }
  // Starts loading the index slot of a state soon inserted, whose marking
  // node is known; its hash, for the candidate.
  std::uint32_t prefetch_state(MarkingNode node, std::span<const std::int32_t> clocks) const {
    const std::uint32_t hash = state_hash(node, clocks);
    state_index_.prefetch(index_key(hash));
    return hash;
  }
  // Once that slot has arrived: starts loading the state it names.
  void prefetch_stored(std::uint32_t hash) const {
    const std::uint32_t s = state_index_.first_candidate(index_key(hash));
    if (s != store::HashSlots::none) graph_->payload().prefetch_state(s);
  }

  // The balanced-tree invariant of the marking tree.
  bool isavl() const { return released_ || is_avl(marking_nodes_, root_); }
  std::uint64_t space_size() const {
    return sizeof(*this) + marking_nodes_.bytes() + state_nodes_.bytes() +
           state_roots_.capacity() * sizeof(StateIndex) + marking_index_.bytes() + state_index_.bytes() +
           graph_->space_size();
  }
  // Drops the trees; the states stay.
  void release();

  // The number of the last state created (-1 before the first).
  std::int32_t creation_counter() const { return static_cast<std::int32_t>(graph_->slot_count()) - 1; }
  // Markings stored for the first time.
  std::uint64_t marking_counter() const { return marking_counter_; }

 private:
  // Whether a state of marking node m lies on the current search path.
  bool on_current_path(MarkingNode m, StateIndex parent);
  StateIndex new_state(MarkingNode m, const EssentialCandidate& c, StateIndex parent);
  MarkingNode new_marking_node(const EssentialCandidate& c);
  InsertOutcome insert_in_state_tree(MarkingNode m, const EssentialCandidate& c, StateIndex parent);
  InsertOutcome insert_in_trees(const EssentialCandidate& c, StateIndex parent);

  // The indexes, at most three quarters full; the 32-bit hashes are their
  // keys' top halves.
  static std::uint64_t index_key(std::uint32_t hash) { return std::uint64_t{hash} << 32; }
  static std::uint32_t marking_hash(const EssentialCandidate& c);
  static std::uint32_t state_hash(MarkingNode m, std::span<const std::int32_t> clocks);
  MarkingNode find_or_add_marking(const EssentialCandidate& c);
  InsertOutcome insert_hashed(const EssentialCandidate& c, StateIndex parent);

  EssentialStateGraph* graph_;
  EssentialStoreSettings settings_;
  AvlNodes marking_nodes_;               // node i: marking node i
  AvlNodes state_nodes_;                 // node i: state i
  std::vector<StateIndex> state_roots_;  // per marking node: its state tree
  AvlNodes::Ref root_ = AvlNodes::nil;
  std::uint64_t marking_counter_ = 0;
  bool released_ = false;
  std::vector<StateIndex> pending_;  // the walk of a state tree
  store::HashSlots marking_index_{store::HashLoad{3, 4}};
  store::HashSlots state_index_{store::HashLoad{3, 4}};
};

}  // namespace vesk::essential
