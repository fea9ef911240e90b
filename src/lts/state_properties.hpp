#pragma once
// The state-properties interface: what the LTS writers read of one kind of
// graph beyond its stored-graph view. Every kind of graph (markings, covering
// steps, classes, and later essential states and stopwatch classes) is one
// instance of it, so each format is written once for all of them.
//
//   state_pairs(s, out)   the state's property pairs (value, column) in
//                         ascending columns: its marking (place labels under
//                         -ls, counts from one in a coverability graph), for
//                         a data state followed by its non-zero observables
//   has_state_pairs(s)    whether that list is not empty (counting walks)
//   can_wait(s)           the state's own part of the divergence rule: no
//                         transition that it enables has a finite deadline
//   edge_pairs(s, i, out) the label multiset of edge i (its transition or
//                         step, transition labels under -lt)
//
// A kind whose edges each carry one transition also offers
// `edge_column(s, i)`: the single column of that multiset (count 1), or -1
// when it is empty; the writers then keep one label text per column.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graph/stored_graph.hpp"
#include "net/marking.hpp"
#include "net/net.hpp"
#include "report/marking_text.hpp"

namespace vesk::lts {

using report::IndexEntry;
using report::IndexMultiset;

template <class P, class G>
concept LtsStateProperties = graph::StoredGraphView<G> &&
    requires(const P& p, typename G::State s, std::size_t i, IndexMultiset& out) {
  p.state_pairs(s, out);
  { p.has_state_pairs(s) } -> std::convertible_to<bool>;
  { p.can_wait(s) } -> std::convertible_to<bool>;
  p.edge_pairs(s, i, out);
};

template <class P, class G>
concept SingleLabelEdges = requires(const P& p, typename G::State s, std::size_t i) {
  { p.edge_column(s, i) } -> std::convertible_to<std::int32_t>;
};

// The two run-wide cells of the divergence rule, set once from the net's
// static intervals before the analysis.
struct DivergenceCells {
  bool untimed = true;   // every interval is [0,w[ (always in the marking modes)
  bool bounded = false;  // no interval lacks a finite upper bound
};

// The one divergence rule: the .aut "*" loop and its count in the header,
// the .bcg "*" loop, the .mec wait line and the .ktz "div" kind.
template <class P, class S>
bool divergent(const DivergenceCells& cells, const P& properties, S s) {
  if (cells.untimed) return true;
  if (cells.bounded) return false;
  return properties.can_wait(s);
}

// How a marking becomes property pairs.
struct MarkingPairRule {
  bool label_places = false;     // -ls: place labels, unlabelled places dropped
  bool counts_from_one = false;  // coverability: 0 stays, omega is 1, c is c + 1
};

// Appends the property pairs of a marking to `out` (cleared first).
void marking_property_pairs(const Net& net, SparseMarkingView marking, MarkingPairRule rule,
                            IndexMultiset& out);

// Appends the data module's observables of `word` whose value is not 0, as
// (value, base + i) in the module's order; base is the number of places, or
// of place labels under -ls. The net must have a data module.
void append_observable_pairs(const Net& net, DataWord word, bool label_places, IndexMultiset& out);
// Whether some observable of `word` is not 0.
bool has_observed_values(const Net& net, DataWord word);

// The label column of one transition: the transition itself, or under -lt
// its label (-1 for an unlabelled transition); an index beyond the net's
// transitions stays as it is.
inline std::int32_t transition_label_column(const Net& net, std::int32_t transition, bool label_transitions) {
  if (!label_transitions) return transition;
  const auto t = static_cast<std::size_t>(transition);
  if (transition < 0 || t >= net.transition_labels.indices.size()) {
    return t < net.transition_count() ? -1 : transition;
  }
  return net.transition_labels.indices[t];
}

// True when no transition of the list has a finite upper bound (also for
// an empty list). A negative entry names no transition and sets no deadline.
bool no_deadline(const Net& net, std::span<const std::int32_t> transitions);

}  // namespace vesk::lts
