#pragma once
// The counting sinks of the marking-graph instances, from which an .aut
// header learns how many extra edge lines (state-property and wait loops)
// its writer will add to the stored edges.
#include <cstdint>

#include "net/marking.hpp"
#include "report/net_view.hpp"

namespace vesk::lts {

// Whether a state's property item list is empty: its marked places, or
// under -ls its marked labelled places. (The numbered form of the
// coverability runs shifts the values but is empty exactly when this is.)
inline bool has_state_properties(const Net& net, SparseMarkingView marking, bool label_places) {
  if (!label_places) return !marking.empty();
  for (const MarkingCell& c : marking) {
    if (static_cast<std::size_t>(c.place) >= report::place_count(net)) return true;
    if (report::place_label_of(net, static_cast<std::size_t>(c.place)) >= 0) return true;
  }
  return false;
}

// Adds 1 per state whose property list is not empty.
template <class G>
struct CountObservedStates {
  const Net* net;
  const G* graph;
  bool label_places = false;
  std::int64_t* observed;
  SparseMarking cells{};
  void operator()(typename G::State s) {
    graph->marking_cells(s, cells);
    if (has_state_properties(*net, cells, label_places)) ++*observed;
  }
};

// The same, and 1 per state in a second counter.
template <class G>
struct CountObservedAndDivergent {
  CountObservedStates<G> observed;
  std::int64_t* all_states;
  void operator()(typename G::State s) {
    observed(s);
    ++*all_states;
  }
};

// Adds 1 per state: in a marking graph every state can wait.
struct CountDivergentStates {
  std::int64_t* counter;
  template <class S>
  void operator()(S) {
    ++*counter;
  }
};

}  // namespace vesk::lts
