#pragma once
// The store of a covering step graph: its states (markings, or data states:
// a data word beside each marking for a net with a data module) in an arena,
// the balanced search tree that finds them, their edges (each carrying the
// step fired), and the cache of the marking effect of every distinct step.
//
// The tree's shape is observable: the stopping test only looks at the states
// that the descent passes, so the orders and rotations are the ones every
// balanced store of the program uses.
#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "graph/mapped_array.hpp"
#include "net/avl_rebalance.hpp"
#include "net/data_module_binding.hpp"
#include "net/marking.hpp"

namespace vesk::steps {

using EntryRef = std::uint32_t;
inline constexpr EntryRef no_entry = 0xffffffffu;
// The target of an edge whose successor was never computed (listed as "?").
inline constexpr EntryRef pending_entry = 0xfffffffeu;

struct StepEdge {
  EntryRef target = pending_entry;
  // A step of one transition is the transition itself; a longer one is
  // long_step_flag + the position of its length in the store's step items,
  // the transitions following the length.
  std::uint32_t step = 0;
};

inline constexpr std::uint32_t long_step_flag = 0x80000000u;

struct StepEntry {
  std::int32_t number = 0;      // creation number; also the entry's index
  EntryRef link = no_entry;     // parent at creation; walks and searches reuse it
  std::int32_t seq = 0;         // numbering walks and low links
  std::int32_t component = -1;  // strongly connected component, -1 until known
  MarkingId marking = 0;
  std::uint32_t edges_begin = 0;
  std::uint32_t edges_count = 0;
};

enum class InsertKind : std::uint8_t { new_entry, existing, witness };

struct InsertAnswer {
  InsertKind kind = InsertKind::new_entry;
  EntryRef entry = no_entry;    // the new, existing or witness entry
  EntryRef covered = no_entry;  // witness: the stored entry the new marking strictly covers
};

class StepStore {
 public:
  // data_states: every state carries a data word beside its marking.
  explicit StepStore(bool data_states = false) : data_states_(data_states) {}

  // Inserts m; with the stopping test on, a stored marking that m strictly
  // covers and that the test accepts ends the search with a witness (a new
  // numbered entry that does not enter the tree).
  // Data states are keyed by their word too: without the stopping test the
  // words (signed) first, then the markings; with it the markings first,
  // then the words. The stopping test looks at the markings alone.
  InsertAnswer insert(SparseMarkingView m, EntryRef parent, bool stopping_test, DataWord data = 0);

  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  StepEntry& entry(EntryRef e) { return entries_[e]; }
  const StepEntry& entry(EntryRef e) const { return entries_[e]; }
  SparseMarkingView marking(EntryRef e) const { return markings_.get(entries_[e].marking); }
  bool data_states() const { return data_states_; }
  // 0 for a state without data.
  DataWord data_word(EntryRef e) const { return data_states_ ? data_words_[e] : 0; }
  std::uint64_t stored_count() const { return stored_count_; }

  // Gives e its edges, one per step, every target pending.
  template <class Steps>
  void set_edges_from(EntryRef e, const Steps& steps) {
    StepEntry& en = entries_[e];
    en.edges_begin = static_cast<std::uint32_t>(edges_.size());
    en.edges_count = static_cast<std::uint32_t>(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) add_edge(steps[i]);
  }
  std::span<StepEdge> edges(EntryRef e) {
    return {edges_.data() + entries_[e].edges_begin, entries_[e].edges_count};
  }
  std::span<const StepEdge> edges(EntryRef e) const {
    return {edges_.data() + entries_[e].edges_begin, entries_[e].edges_count};
  }
  // The step of an edge (a view into the edge itself for one transition).
  std::span<const std::uint32_t> step(const StepEdge& edge) const {
    if ((edge.step & long_step_flag) == 0) return {&edge.step, 1};
    const std::uint32_t at = edge.step & ~long_step_flag;
    return {step_items_.data() + at + 1, step_items_[at]};
  }

  // The run frame's vocabulary: the check of the search tree, the bytes
  // held, and the release of the tree after the run (the graph stays).
  bool isavl() const { return vesk::is_avl(nodes_, root_); }
  std::uint64_t space_size() const;
  void release();

 private:
  void add_edge(std::span<const std::uint32_t> step);
  EntryRef add_entry(SparseMarkingView m, EntryRef parent, DataWord data);

  bool data_states_ = false;
  std::vector<StepEntry> entries_;
  MarkingArena markings_;
  std::vector<DataWord> data_words_;  // per entry, for data states only
  AvlNodes nodes_;
  AvlNodes::Ref root_ = AvlNodes::nil;
  // Edges and the steps of several transitions grow by remapping, so that
  // the graph's largest arrays are never held twice while they grow.
  graph::MappedArray<StepEdge> edges_;
  graph::MappedArray<std::uint32_t> step_items_;
  std::uint64_t stored_count_ = 0;
};

// The marking effect of every distinct step met in a run, computed once.
class StepEffects {
 public:
  template <class EffectOf>
  SparseMarkingView effect(std::span<const std::uint32_t> sorted_step, EffectOf&& effect_of) {
    auto it = cache_.find(sorted_step);
    if (it == cache_.end()) {
      SparseMarking sum;
      SparseMarking next;
      for (std::uint32_t t : sorted_step) {
        merge_sparse_sum(effect_of(t), sum, next);
        sum.swap(next);
      }
      it = cache_.emplace(std::vector<std::uint32_t>(sorted_step.begin(), sorted_step.end()), std::move(sum))
               .first;
    }
    return it->second;
  }
  std::uint64_t count() const { return cache_.size(); }

 private:
  struct StepLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
  };
  std::map<std::vector<std::uint32_t>, SparseMarking, StepLess> cache_;
};

}  // namespace vesk::steps
