#pragma once
// The stored essential state graph of one -D or -F construction: the graph
// arena (edges and the cells of the searches, passes and walks) with the
// essential states as its payload.
//
// An essential state is a marking, the transitions it enables (ascending)
// and one integer clock per enabled transition. The marking and the enabled
// transitions belong to the state's marking node and are shared by every
// state of that marking; the clock vector is each state's own. On a net with
// a data module a marking node is a data state: the marking with the
// module's data word, and the enabled transitions are those whose guards
// admit the word.
//
// An edge's label is the transition it fires: a -D edge keeps its delay
// beside it, a -F delay edge reads as its negative step and fires no
// transition.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "graph/graph_arena.hpp"
#include "graph/mapped_array.hpp"
#include "net/data_module_binding.hpp"
#include "net/marking.hpp"

namespace vesk::essential {

using StateIndex = graph::StateIndex;
inline constexpr StateIndex no_state = graph::no_state;
inline constexpr StateIndex unexplored_target = graph::unexplored_target;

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

// Small integers (clocks, delays), one byte each while every value stored
// lies in 0..255, then, from the first that does not, 32 bits each.
class NarrowValues {
 public:
  std::size_t size() const { return wide_ ? words_.size() : bytes_.size(); }
  std::int32_t operator[](std::size_t i) const { return wide_ ? words_[i] : bytes_[i]; }
  void push_back(std::int32_t v) {
    if (!wide_ && static_cast<std::uint32_t>(v) <= 0xffu) {
      bytes_.push_back(static_cast<std::uint8_t>(v));
      return;
    }
    if (!wide_) widen();
    words_.push_back(v);
  }
  // The n values from `at` into out.
  void copy(std::size_t at, std::size_t n, std::vector<std::int32_t>& out) const;
  // The n values from `at` against `values` (entry by entry as signed
  // integers, a proper prefix first).
  bool equal(std::size_t at, std::size_t n, std::span<const std::int32_t> values) const;
  std::strong_ordering compare(std::size_t at, std::size_t n, std::span<const std::int32_t> values) const;
  std::uint64_t bytes() const { return bytes_.bytes() + words_.bytes(); }

 private:
  void widen();

  bool wide_ = false;
  graph::MappedArray<std::uint8_t> bytes_;
  graph::MappedArray<std::int32_t> words_;
};

// What a construction's states are: markings, or data states of a net with
// a data module.
enum class EssentialStateKind : std::uint8_t { marking, data };

// The payload: per state its marking node and its clocks; per marking node
// the marking and the transitions it enables. A marking node of a net
// without a data module also remembers, per enabled transition, where its
// firing leads: the successor's marking node and which enabled transitions
// keep running through it. That untimed half is the same for every state of
// the marking, so each marking fires each transition once.
class EssentialStates {
 public:
  EssentialStates() = default;
  EssentialStates(const EssentialStates&) = delete;
  EssentialStates& operator=(const EssentialStates&) = delete;

  // Appends the slot of a new state of marking node m.
  void add(MarkingNode m, std::span<const std::int32_t> clocks);

  MarkingNode marking_node(StateIndex s) const { return nodes_[s]; }
  SparseMarkingView marking(StateIndex s) const { return marking_of(nodes_[s]); }
  std::span<const TransitionIndex> enabled(StateIndex s) const { return enabled_of(nodes_[s]); }
  // The clocks of s, valid until the next call.
  std::span<const std::int32_t> clocks(StateIndex s) const {
    copy_clocks(s, clock_buffer_);
    return clock_buffer_;
  }
  void copy_clocks(StateIndex s, std::vector<std::int32_t>& out) const {
    clock_values_.copy(clock_starts_[s], clock_starts_[s + 1] - clock_starts_[s], out);
  }
  // Starts loading what a lookup compares of s.
  void prefetch_state(StateIndex s) const {
    __builtin_prefetch(&nodes_[s]);
    __builtin_prefetch(&clock_starts_[s]);
  }
  bool same_clocks(StateIndex s, std::span<const std::int32_t> clocks) const {
    return clock_values_.equal(clock_starts_[s], clock_starts_[s + 1] - clock_starts_[s], clocks);
  }
  // The clocks of s against `clocks`.
  std::strong_ordering compare_clocks(StateIndex s, std::span<const std::int32_t> clocks) const {
    return clock_values_.compare(clock_starts_[s], clock_starts_[s + 1] - clock_starts_[s], clocks);
  }

  // A marking (with its data word in a graph of data states) and the
  // transitions it enables, shared by its states.
  MarkingNode add_marking(SparseMarkingView marking, std::span<const TransitionIndex> enabled,
                          DataWord data = 0);
  // Makes the marking nodes data states; only before the first is added.
  void hold_data_states() { data_states_ = true; }
  bool data_states() const { return data_states_; }
  // 0 in a graph without data states.
  DataWord data_word_of(MarkingNode m) const { return data_states_ ? node_data_[m] : 0; }
  DataWord data_word(StateIndex s) const { return data_word_of(nodes_[s]); }
  std::uint32_t marking_count() const {
    return marking_starts_.empty() ? 0 : static_cast<std::uint32_t>(marking_starts_.size()) - 1;
  }
  SparseMarkingView marking_of(MarkingNode m) const {
    return {marking_cells_.data() + marking_starts_[m], marking_starts_[m + 1] - marking_starts_[m]};
  }
  std::span<const TransitionIndex> enabled_of(MarkingNode m) const {
    return {enabled_words_.data() + enabled_starts_[m], enabled_starts_[m + 1] - enabled_starts_[m]};
  }

  // The remembered firing of enabled_of(m)[k]: the successor's marking node
  // (no_marking until known) and, bit j for enabled_of(m)[j] (in 32-bit
  // words, as many per firing as the marking enables 32 transitions or
  // part of that), the enabled transitions that keep running. Markings of a
  // graph without data states remember their firings.
  struct Firing {
    MarkingNode successor = no_marking;
    const std::uint32_t* persistent = nullptr;
  };
  bool remembers_firings(MarkingNode) const { return !data_states_; }
  Firing firing(MarkingNode m, std::size_t k) const {
    const std::size_t words = (enabled_starts_[m + 1] - enabled_starts_[m] + 31) / 32;
    return {firing_successors_[enabled_starts_[m] + k], firing_persistent_.data() + persistent_starts_[m] + k * words};
  }
  // persistent: the positions in enabled_of(m) that keep running, ascending.
  void remember_firing(MarkingNode m, std::size_t k, MarkingNode successor,
                       std::span<const std::int32_t> persistent) {
    const std::size_t words = (enabled_starts_[m + 1] - enabled_starts_[m] + 31) / 32;
    std::uint32_t* bits = firing_persistent_.data() + persistent_starts_[m] + k * words;
    for (const std::int32_t j : persistent) bits[j >> 5] |= std::uint32_t{1} << (j & 31);
    firing_successors_[enabled_starts_[m] + k] = successor;
  }

  std::uint64_t space_size() const;

 private:
  graph::MappedArray<MarkingNode> nodes_;
  graph::MappedArray<std::uint32_t> clock_starts_;  // one more than the states
  NarrowValues clock_values_;
  mutable std::vector<std::int32_t> clock_buffer_;

  graph::MappedArray<MarkingCell> marking_cells_;
  graph::MappedArray<std::uint32_t> marking_starts_;  // one more than the nodes
  graph::MappedArray<std::uint32_t> enabled_starts_;  // one more than the nodes
  graph::MappedArray<TransitionIndex> enabled_words_;
  graph::MappedArray<MarkingNode> firing_successors_;   // beside enabled_words_
  graph::MappedArray<std::uint32_t> persistent_starts_;  // one more than the nodes
  graph::MappedArray<std::uint32_t> firing_persistent_;
  bool data_states_ = false;
  graph::MappedArray<DataWord> node_data_;  // per marking node, for data states only
};

// The graph that the essential store fills, whatever its edges carry.
using EssentialStateGraph = graph::StateGraph<EssentialStates>;

// Edges keep a transition as their label, packed beside the target while
// state numbers leave room, and a delay beside it in a narrow array: the
// delay of a -D move; for -F the units of a delay step (whose label
// transition means nothing) and 0 for a firing.
template <class Move>
class EssentialGraph : public EssentialStateGraph {
  static_assert(std::is_same_v<Move, EssentialMove> || std::is_same_v<Move, EssentialStep>);
  static constexpr bool with_delays = std::is_same_v<Move, EssentialMove>;

 public:
  explicit EssentialGraph(std::uint32_t transition_count)
      : EssentialStateGraph(transition_count) {}

  SparseMarkingView marking(State s) const { return payload().marking(s); }
  std::span<const TransitionIndex> enabled(State s) const { return payload().enabled(s); }
  // Valid until the next call.
  std::span<const std::int32_t> clocks(State s) const { return payload().clocks(s); }
  DataWord data_word(State s) const { return payload().data_word(s); }

  // -D: the transition; -F: the step (a delay step's is negative).
  std::int32_t edge_label(State s, std::size_t i) const {
    return edge_label_at(static_cast<std::uint32_t>(edge_position(s) + i));
  }
  // The same, by the edge's position among all stored edges.
  std::int32_t edge_label_at(std::uint32_t pos) const {
    if constexpr (!with_delays) {
      const std::int32_t d = delays_[pos];
      if (d > 0) return -d;
    }
    return EssentialStateGraph::edge_label_at(pos);
  }

  Move edge_move(State s, std::size_t i) const {
    if constexpr (with_delays) {
      return EssentialMove{edge_label(s, i), delays_[edge_position(s) + i]};
    } else {
      return edge_label(s, i);
    }
  }

  // Gives s one edge per move, in order, every target unexplored.
  void expand_state(State s, std::span<const Move> moves) {
    labels_.clear();
    for (const Move& m : moves) {
      if constexpr (with_delays) {
        labels_.push_back(m.transition);
        delays_.push_back(m.delay);
      } else {
        labels_.push_back(m < 0 ? 0 : m);
        delays_.push_back(m < 0 ? -m : 0);
      }
    }
    GraphArena::expand_state(s, labels_);
  }

  std::uint64_t space_size() const { return EssentialStateGraph::space_size() + delays_.bytes(); }

 private:
  NarrowValues delays_;               // one per stored edge, in edge order
  std::vector<std::int32_t> labels_;  // reused by expand_state
};

}  // namespace vesk::essential
