#pragma once
// The store of one marking-based construction: the marking-keyed search tree
// of explore/store threaded through the graph's payload slots, keyed by the
// states' packed markings: the plain order without a stopping test, the
// covering order with it.
// A marking already stored, or a stopping-test witness, is a result value;
// the tree is then left exactly as it was.
#include <cstdint>
#include <vector>

#include "explore/marking/marking_graph.hpp"
#include "explore/store/marking_tree.hpp"
#include "graph/mapped_array.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

enum class InsertKind : std::uint8_t { unset, old_state, new_state, witness };

struct InsertResult {
  InsertKind kind = InsertKind::unset;
  // old_state: the stored state; new_state: the state added; witness: the
  // new state built for the covering marking (numbered, not in the tree).
  StateIndex state = no_state;
  // witness: the stored state that the new marking strictly covers.
  StateIndex covered = no_state;
};

// Present when the stopping test is on.
struct StoppingTestContext {
  StateIndex parent = no_state;
  bool depth_first = false;  // the -df setting
};

// Three-way order of markings in the dense layout.
using store::Order;

// Plain order of a against b: at the first place where they differ, two
// non-zero counts compare as signed numbers; an absent place makes its
// marking greater unless that marking has no marked place after it (then it
// is a proper prefix of the other, and smaller).
Order plain_order(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b);

// Covering order of a against b (a stored, b new): absent below every count,
// counts signed; a strictly covered marking is always the smaller one.
Order covering_order(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b);

// True when every count of a is matched by at least as large a count of b on
// the same place (signed).
bool covered_by(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b);

// covered_by for narrow lanes, inline for the loops that test many pairs:
// lane by lane b >= a, computed on whole words.
inline bool covered_by_narrow(std::uint32_t lane_tops, std::uint32_t words, const std::uint32_t* a,
                              const std::uint32_t* b) {
  for (std::uint32_t i = 0; i < words; ++i) {
    const std::uint32_t x = a[i];
    const std::uint32_t y = b[i];
    const std::uint32_t low_diff = (y | lane_tops) - (x & ~lane_tops);
    if ((((y & ~x) | (~(x ^ y) & low_diff)) & lane_tops) != lane_tops) return false;
  }
  return true;
}

// The top bit of every lane of a word of narrow lanes.
std::uint32_t lane_tops(std::uint32_t lane_bits);

class MarkingStore {
 public:
  explicit MarkingStore(MarkingGraph& graph) : graph_(&graph) {}

  // Adds a hash index beside the tree. A marking found there is the state
  // that the tree's descent would find, so it is answered without the
  // descent whenever the descent could not have ended otherwise: always
  // without a stopping test; with one, when the caller knows that no stored
  // marking can be strictly covered by a new one (a positive place
  // invariant), or, per insertion, that no state the stopping test would
  // count is strictly covered by the new marking (`witness_free`).
  // The tree is built only when it is looked at (isavl, the shape) or when
  // an insertion needs its descent (a marking that may be a witness), by
  // inserting the stored states not yet in it in the order they were
  // created: the same tree as built on the way, since a stored marking
  // never changes the tree. Call before the first insertion.
  enum class IndexUse : std::uint8_t {
    without_stopping_test,
    stopping_test_cannot_succeed,
    stopping_test_possible,
  };
  void enable_index(IndexUse use);
  // From now on as stopping_test_cannot_succeed: the caller has learnt that
  // no new marking can strictly cover a stored one.
  void stopping_test_cannot_succeed() { stopping_test_cannot_succeed_ = true; }

  // Starts loading the index entry of a marking that will be inserted soon
  // (its key in the graph's current generation); at the second stage, when
  // the entry has arrived, the marking it names.
  void prefetch(const std::uint32_t* key, bool second_stage) const;

  // words: the marking in the graph's current layout; key: its key in the
  // graph's current generation when the caller has it (see
  // MarkingGraph::key). With a context the
  // covering order and the stopping test are used, else the plain order.
  // The order must not change during a construction.
  // A graph of data states keys its states by the data word too: without a
  // context the words (signed) come first and then the plain order of the
  // markings; with one the covering order of the markings first, then the
  // words. The stopping test looks at the markings alone.
  InsertResult insert_marking(const std::uint32_t* words, StateIndex parent,
                              const StoppingTestContext* context, bool witness_free = false,
                              DataWord data = 0, const std::uint32_t* key = nullptr);

  // The stored state whose marking (and data word) is words', or none; key
  // as for insert_marking. Through the index: for a store that enabled it.
  StateIndex find_marking(const std::uint32_t* words, const std::uint32_t* key = nullptr, DataWord data = 0);

  // The balanced-tree invariant of every node reachable from the root.
  bool isavl() const;

  StateIndex root() const;
  // The tree's shape: children (no_state when empty) and 8-bit heights.
  StateIndex left(StateIndex s) const;
  StateIndex right(StateIndex s) const;
  std::uint8_t height(StateIndex s) const;
  std::uint64_t created() const { return created_; }
  MarkingGraph& graph() { return *graph_; }
  const MarkingGraph& graph() const { return *graph_; }

  // Drops the hash index, once the graph is complete, so that the passes
  // over it have that memory; later insertions use the tree alone.
  void release_index();

  // Empties the store; the states stay in the graph.
  void release();
  bool released() const { return released_; }

  // Bytes held by the store and everything it reaches.
  std::uint64_t space_size() const { return sizeof(*this) + index_.bytes() + graph_->space_size(); }

 private:
  std::uint64_t hash(const std::uint32_t* key, DataWord data) const;
  // The order of a new marking (dense words, and its key when it has one)
  // against stored state at's; whether at's is covered by it; the same.
  Order new_against_stored(const std::uint32_t* words, const std::uint32_t* key, StateIndex at) const;
  bool stored_covered(const std::uint32_t* words, const std::uint32_t* key, StateIndex at) const;
  bool same_marking(const std::uint32_t* words, const std::uint32_t* key, StateIndex at) const;
  Order plain_new_against_stored(const std::uint32_t* words, StateIndex at) const;
  std::uint64_t hash_of(StateIndex s) const;
  void rebuild_index(std::size_t capacity);
  static bool over_full(std::size_t entries, std::size_t capacity);
  static std::size_t grown(std::size_t capacity);
  std::size_t home(std::uint64_t h) const;
  std::size_t next(std::size_t at) const;
  std::uint32_t entry_of(std::uint64_t h, StateIndex s) const;
  std::uint32_t fingerprint(std::uint64_t h) const;
  StateIndex state_of(std::uint32_t entry) const;
  bool may_hold(std::uint32_t entry, std::uint64_t h) const;
  // Walks the entries from h's home to the first empty one, calling
  // is_it(state) for each whose hash bits are h's until one returns true:
  // the position of that entry (hit set), or of the empty one.
  template <class IsIt>
  std::size_t probe(std::uint64_t h, IsIt&& is_it, bool& hit) const;
  // A marking looked up in the index: its key (null when a word is in no
  // column, so that the marking is new), its hash and the position where
  // the probe ended, and the state found there or none.
  struct IndexLookup {
    const std::uint32_t* key = nullptr;
    std::uint64_t hash = 0;
    std::size_t at = 0;
    StateIndex state = no_state;
  };
  IndexLookup look_up(const std::uint32_t* words, const std::uint32_t* key, DataWord data);
  // The index is hashed over keys: rebuilt when they were rewritten.
  void sync_index();
  // Enters a state just added.
  void index_new_state(StateIndex s);
  void grow_index();
  InsertResult insert_in_tree(const std::uint32_t* words, StateIndex parent,
                              const StoppingTestContext* context, bool witness_free, DataWord data,
                              const std::uint32_t* key);
  // Builds the part of the tree that was kept aside.
  void complete_tree() const;

  MarkingGraph* graph_;
  mutable StateIndex root_ = no_state;
  std::uint64_t created_ = 0;

  bool released_ = false;
  bool indexed_ = false;
  // The tree is kept aside: states from tree_complete_ on are not in it yet.
  bool deferred_ = false;
  bool covering_order_ = false;  // the order of the deferred insertions
  mutable StateIndex tree_complete_ = 0;
  bool stopping_test_cannot_succeed_ = false;
  std::uint64_t index_generation_ = 0;  // of the keys the index was hashed over
  std::size_t index_size_ = 0;
  // Open addressing with linear probing; beside the state, an entry keeps
  // some bits of the marking's hash, so that most mismatches are told apart
  // without reading the marking.
  graph::MappedArray<std::uint32_t> index_{true};
  std::uint32_t state_bits_ = 32;
  // Dense words of markings being compared, and a key.
  mutable std::vector<std::uint32_t> new_dense_;
  mutable std::vector<std::uint32_t> stored_dense_;
  std::vector<std::uint32_t> key_;
};

}  // namespace vesk::marking
