#pragma once
// The stored state class graph of one class construction: every class the
// store created (and the witness record of a stopping test), their successor
// entries and the mutable cells of the explorers and the passes. Classes
// live in flat arenas indexed by 32-bit numbers in creation order; the
// marking, the transition list and the edge labels of a class belong to its
// marking node and are shared by every class of that marking. Each class
// holds its packed domain as one contiguous block of words.
//
// The class satisfies graph::StoredGraphView, so the walker, the liveness
// flags, the listings and the LTS writers read it directly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "explore/classes/firing_domain.hpp"
#include "graph/mapped_array.hpp"
#include "net/marking.hpp"

namespace vesk::classes {

// A data module's state word (the same alias as the timing hooks').
using DataWord = std::uint64_t;

using ClassIndex = std::uint32_t;
inline constexpr ClassIndex no_class = 0xffffffffu;
// Successor targets that are not classes.
inline constexpr ClassIndex unexplored_target = 0xffffffffu;
inline constexpr ClassIndex not_firable_target = 0xfffffffeu;

using MarkingNode = std::uint32_t;
inline constexpr MarkingNode no_marking = 0xffffffffu;

enum class ClassStatus : std::uint8_t { plain, subsumed, component };

class ClassGraph {
 public:
  using State = ClassIndex;

  ClassGraph() = default;
  ClassGraph(const ClassGraph&) = delete;
  ClassGraph& operator=(const ClassGraph&) = delete;

  // ---- the stored-graph view ------------------------------------------------
  bool is_state(State s) const { return s < count_; }
  State none() const { return no_class; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return count_; }

  State link(State s) const { return links_[s]; }
  void set_link(State s, State t) { links_[s] = t; }

  std::int32_t cursor(State s) const { return cursors_[s]; }
  void set_cursor(State s, std::int32_t v) { cursors_[s] = v; }

  // -1 unless the class carries a component number.
  std::int32_t component(State s) const {
    return status_[s] == ClassStatus::component ? status_values_[s] : -1;
  }
  void set_component(State s, std::int32_t c) {
    status_[s] = ClassStatus::component;
    status_values_[s] = c;
  }

  // The class's creation number (its id).
  std::int32_t number(State s) const { return ids_[s]; }
  std::int32_t state_number(State s) const { return number_by_cursor_ ? cursors_[s] : ids_[s]; }
  void set_number_by_cursor(bool on) { number_by_cursor_ = on; }
  bool number_by_cursor() const { return number_by_cursor_; }

  // A class never expanded, or emptied by inclusion, has no entries.
  std::size_t edge_count(State s) const {
    if (edge_begin_[s] == no_edges || status_[s] == ClassStatus::subsumed) return 0;
    return labels_of(nodes_[s]).size();
  }
  std::int32_t edge_label(State s, std::size_t i) const { return labels_of(nodes_[s])[i]; }
  State edge_target(State s, std::size_t i) const { return targets_[edge_begin_[s] + i]; }
  bool edge_pending(State s, std::size_t i) const { return edge_target(s, i) == unexplored_target; }
  bool edge_not_firable(State s, std::size_t i) const { return edge_target(s, i) == not_firable_target; }

  // ---- classes ----------------------------------------------------------------
  ClassStatus status(State s) const { return status_[s]; }
  // The class that includes s, for a subsumed s.
  State subsumed_by(State s) const { return status_values_[s]; }
  // Marks s included in `by`: its entries are dropped from the graph.
  void set_subsumed(State s, State by) {
    status_[s] = ClassStatus::subsumed;
    status_values_[s] = static_cast<std::int32_t>(by);
  }
  // Follows subsumed links to the class that stands for s.
  State live_class(State s) const {
    while (status_[s] == ClassStatus::subsumed) s = subsumed_by(s);
    return s;
  }
  MarkingNode marking_node(State s) const { return nodes_[s]; }
  SparseMarkingView marking(State s) const { return marking_of(nodes_[s]); }
  std::span<const std::int32_t> transitions(State s) const { return transitions_of(nodes_[s]); }
  PackedDomain domain(State s) const {
    const std::int32_t* block = domain_words_.data() + domain_starts_[s];
    const std::span<const std::int32_t> transitions = transitions_of(nodes_[s]);
    const std::size_t n = transitions.size();
    const auto m = static_cast<std::size_t>(block[0]);
    return PackedDomain{hashes_[s], {block + 1, 2 * n + m}, {block + 1 + 2 * n + m, m}, transitions};
  }
  // Whether s belongs to marking node m and was added with these words: the
  // same domain, since a node's classes share their transitions.
  bool same_domain_words(State s, MarkingNode m, std::span<const std::int32_t> bounds,
                         std::span<const std::int32_t> keys) const {
    if (nodes_[s] != m) return false;
    const std::int32_t* block = domain_words_.data() + domain_starts_[s];
    if (static_cast<std::size_t>(block[0]) != keys.size()) return false;
    return std::equal(bounds.begin(), bounds.end(), block + 1) &&
           std::equal(keys.begin(), keys.end(), block + 1 + bounds.size());
  }
  // The words a class was added with (bounds, then keys), for classes whose
  // domain is not a packed firing domain.
  std::span<const std::int32_t> domain_words(State s) const {
    const std::size_t begin = std::size_t{domain_starts_[s]} + 1;
    const std::size_t end = s + 1 < count_ ? domain_starts_[s + 1] : domain_words_.size();
    return {domain_words_.data() + begin, static_cast<std::size_t>(end - begin)};
  }
  // The domain's hash, kept apart from its words so that most comparisons
  // of a class tree's descent never read them.
  std::uint32_t hash(State s) const { return hashes_[s]; }

  // ---- marking nodes ------------------------------------------------------
  // A marking with the transitions of its classes' domains and the labels of
  // their successor entries (the transitions the explorers fire, in order).
  // In a graph of data states a node is a data state: the marking with the
  // data word of its classes.
  MarkingNode add_marking(SparseMarkingView marking, std::span<const std::int32_t> transitions,
                          std::span<const std::int32_t> labels, DataWord data = 0);
  // Makes the nodes data states; only before the first node is added.
  void hold_data_states();
  bool data_states() const { return data_states_; }
  // 0 in a graph without data states.
  DataWord data_word_of(MarkingNode m) const { return data_states_ ? node_data_[m] : 0; }
  DataWord data_word(State s) const { return data_word_of(nodes_[s]); }
  std::uint32_t marking_count() const { return static_cast<std::uint32_t>(marking_starts_.size()); }
  SparseMarkingView marking_of(MarkingNode m) const {
    const std::uint32_t begin = m == 0 ? 0 : marking_starts_[m - 1];
    return {marking_cells_.data() + begin, marking_cells_.data() + marking_starts_[m]};
  }
  std::span<const std::int32_t> transitions_of(MarkingNode m) const {
    return {node_words_.data() + node_starts_[m], node_words_.data() + node_starts_[m] + node_sizes_[2 * m]};
  }
  std::span<const std::int32_t> labels_of(MarkingNode m) const {
    if (node_sizes_[2 * m + 1] == same_as_transitions) return transitions_of(m);
    const std::size_t start = std::size_t{node_starts_[m]} + node_sizes_[2 * m];
    return {node_words_.data() + start, node_words_.data() + start + node_sizes_[2 * m + 1]};
  }

  // ---- building -----------------------------------------------------------
  // Appends a class of marking node m with the given id and parent link.
  State add_class(std::int32_t id, State parent, MarkingNode m, std::uint32_t hash,
                  std::span<const std::int32_t> bounds, std::span<const std::int32_t> keys);
  // Gives s its successor entries, all unexplored, one per label of its
  // marking node; returns the position of the first entry, which stays valid
  // (the explorers write through it even if s is subsumed meanwhile).
  std::uint64_t expand_class(State s);
  void set_target_at(std::uint64_t position, State target) { targets_[position] = target; }
  // The position of s's first entry (s expanded).
  std::uint64_t edge_position(State s) const { return edge_begin_[s]; }
  void set_edge_target(State s, std::size_t i, State target) { targets_[edge_begin_[s] + i] = target; }
  // Drops every successor entry (a graph whose edges were copied elsewhere):
  // every class then has none.
  void release_edges();

  std::uint64_t space_size() const;

 private:
  // Word offsets are 32-bit; the arenas refuse to grow past them.
  static constexpr std::uint32_t no_edges = 0xffffffffu;

  std::uint32_t count_ = 0;
  graph::MappedArray<std::int32_t> ids_;
  graph::MappedArray<State> links_;
  graph::MappedArray<std::int32_t> cursors_;
  graph::MappedArray<ClassStatus> status_;
  graph::MappedArray<std::int32_t> status_values_;
  graph::MappedArray<MarkingNode> nodes_;
  graph::MappedArray<std::uint32_t> hashes_;
  graph::MappedArray<std::uint32_t> domain_starts_;  // block: m, bounds, keys
  graph::MappedArray<std::uint32_t> edge_begin_;
  bool number_by_cursor_ = false;

  graph::MappedArray<std::int32_t> domain_words_;
  graph::MappedArray<State> targets_;

  // The markings' cells one after the other; a node's cells end at its start.
  graph::MappedArray<MarkingCell> marking_cells_;
  graph::MappedArray<std::uint32_t> marking_starts_;
  graph::MappedArray<std::uint32_t> node_starts_;
  // Per node: the transitions' count, then the labels' count, or
  // same_as_transitions when the labels are the transitions (kept once).
  static constexpr std::uint32_t same_as_transitions = 0xffffffffu;
  graph::MappedArray<std::uint32_t> node_sizes_;
  graph::MappedArray<std::int32_t> node_words_;
  bool data_states_ = false;
  graph::MappedArray<DataWord> node_data_;  // per node, for data states only
};

}  // namespace vesk::classes
