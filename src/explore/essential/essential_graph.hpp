#pragma once
// The stored essential state graph of one -D or -F construction: every state
// the store created (the stopping test's witness included), with its cells
// for the searches and the walks, and the edges of every expanded state.
//
// An essential state is a marking, the transitions it enables (ascending)
// and one integer clock per enabled transition. States live in flat arenas
// indexed by 32-bit numbers in creation order, so a state's index is its
// number. The marking and the enabled transitions belong to the state's
// marking node and are shared by every state of that marking; the clock
// vector is each state's own.
//
// EssentialGraph<Move> satisfies graph::StoredGraphView: the walker, the
// component search, the liveness flags and the listings read it directly.
// An edge's label is the transition it fires; a -F delay edge carries its
// negative step, which fires no transition.
#include <cstddef>
#include <cstdint>
#include <span>

#include "explore/marking/mapped_array.hpp"
#include "net/failures.hpp"
#include "net/marking.hpp"

namespace vesk::essential {

using StateIndex = std::uint32_t;
inline constexpr StateIndex no_state = 0xffffffffu;
// The target of an edge whose successor was never computed.
inline constexpr StateIndex unexplored_target = 0xffffffffu;

using MarkingNode = std::uint32_t;
inline constexpr MarkingNode no_marking = 0xffffffffu;

// A -D edge: the transition fires after an integer delay.
struct EssentialMove {
  TransitionIndex transition = 0;
  std::int32_t delay = 0;
  friend bool operator==(const EssentialMove&, const EssentialMove&) = default;
};

// A -F edge: a step t >= 0 fires transition t at once, a step -d lets d
// time units pass and fires nothing.
using EssentialStep = std::int32_t;

constexpr std::int32_t fired_label(const EssentialMove& m) { return m.transition; }
constexpr std::int32_t fired_label(EssentialStep s) { return s; }

// The states, their markings and clocks: everything but the edges, which
// depend on the kind of move. The store works on this part.
class EssentialStates {
 public:
  EssentialStates() = default;
  EssentialStates(const EssentialStates&) = delete;
  EssentialStates& operator=(const EssentialStates&) = delete;

  bool is_state(StateIndex s) const { return s < count_; }
  std::uint32_t slot_count() const { return count_; }
  std::int32_t number(StateIndex s) const { return static_cast<std::int32_t>(s); }

  StateIndex link(StateIndex s) const { return links_[s]; }
  void set_link(StateIndex s, StateIndex t) { links_[s] = t; }
  std::int32_t cursor(StateIndex s) const { return cursors_[s]; }
  void set_cursor(StateIndex s, std::int32_t v) { cursors_[s] = v; }
  // -1 until the component search numbers the state.
  std::int32_t component(StateIndex s) const { return components_[s]; }
  void set_component(StateIndex s, std::int32_t c) { components_[s] = c; }

  MarkingNode marking_node(StateIndex s) const { return nodes_[s]; }
  SparseMarkingView marking(StateIndex s) const { return markings_.get(nodes_[s]); }
  std::span<const TransitionIndex> enabled(StateIndex s) const { return enabled_of(nodes_[s]); }
  std::span<const std::int32_t> clocks(StateIndex s) const {
    return {clock_words_.data() + clock_starts_[s], enabled_sizes_[nodes_[s]]};
  }

  // A marking with the transitions it enables, shared by its states.
  MarkingNode add_marking(SparseMarkingView marking, std::span<const TransitionIndex> enabled);
  std::uint32_t marking_count() const { return static_cast<std::uint32_t>(markings_.size()); }
  SparseMarkingView marking_of(MarkingNode m) const { return markings_.get(m); }
  std::span<const TransitionIndex> enabled_of(MarkingNode m) const {
    return {enabled_words_.data() + enabled_starts_[m], enabled_sizes_[m]};
  }

  // Appends a state of marking node m: its number is its index, its cursor
  // its number, its link the parent; no component, no edges yet.
  StateIndex add_state(StateIndex parent, MarkingNode m, std::span<const std::int32_t> clocks);

  std::uint64_t space_size() const;

 protected:
  std::uint32_t count_ = 0;
  marking::MappedArray<StateIndex> links_;
  marking::MappedArray<std::int32_t> cursors_;
  marking::MappedArray<std::int32_t> components_;
  marking::MappedArray<MarkingNode> nodes_;
  marking::MappedArray<std::uint64_t> clock_starts_;
  marking::MappedArray<std::int32_t> clock_words_;

  MarkingArena markings_;
  marking::MappedArray<std::uint64_t> enabled_starts_;
  marking::MappedArray<std::uint32_t> enabled_sizes_;
  marking::MappedArray<TransitionIndex> enabled_words_;
};

template <class Move>
class EssentialGraph : public EssentialStates {
 public:
  using State = StateIndex;

  // ---- the stored-graph view ------------------------------------------------
  State none() const { return no_state; }
  std::uint32_t index(State s) const { return s; }
  std::int32_t state_number(State s) const { return number(s); }

  // A state never expanded has no edges.
  std::size_t edge_count(State s) const { return s < edge_counts_.size() ? edge_counts_[s] : 0; }
  std::int32_t edge_label(State s, std::size_t i) const { return fired_label(edge_move(s, i)); }
  const Move& edge_move(State s, std::size_t i) const { return moves_[edge_begin_[s] + i]; }
  State edge_target(State s, std::size_t i) const { return targets_[edge_begin_[s] + i]; }
  bool edge_pending(State s, std::size_t i) const { return edge_target(s, i) == unexplored_target; }
  void set_edge_target(State s, std::size_t i, State target) { targets_[edge_begin_[s] + i] = target; }

  // Gives s one edge per move, in order, every target unexplored.
  void expand_state(State s, std::span<const Move> moves) {
    if (edge_counts_.size() <= s) {
      edge_begin_.resize(count_, 0);
      edge_counts_.resize(count_, 0);
    }
    edge_begin_[s] = targets_.size();
    edge_counts_[s] = static_cast<std::uint32_t>(moves.size());
    for (const Move& m : moves) {
      moves_.push_back(m);
      targets_.push_back(unexplored_target);
    }
  }

  std::uint64_t space_size() const {
    return EssentialStates::space_size() + edge_begin_.bytes() + edge_counts_.bytes() +
           moves_.bytes() + targets_.bytes();
  }

 private:
  // Per state, grown to the states' count when a state is expanded.
  marking::MappedArray<std::uint64_t> edge_begin_;
  marking::MappedArray<std::uint32_t> edge_counts_;
  marking::MappedArray<Move> moves_;
  marking::MappedArray<State> targets_;
};

}  // namespace vesk::essential
