#pragma once
// Passes over a finished marking graph, from its root through the edges
// whose target is a state. Both are iterative and size their arrays from the
// graph's own slot count; neither changes the store's state numbering.
#include <cstdint>

#include "explore/marking/marking_graph.hpp"

namespace vesk::marking {

// Gives every reachable state a compact number (in `cursor`) in
// breadth-first order of discovery and recounts the reachable states and the
// edges whose target is a state (parallel edges included). Records the
// root's number in initial_number.
void renumber_reachable_states(MarkingGraph& graph, StateIndex root, std::int32_t& states,
                               std::int32_t& transitions, std::int32_t& initial_number);

// Tarjan's algorithm from the root: each reachable state gets the number of
// its strongly connected component, numbered on from component_counter in
// the order components complete (a component after all those it reaches).
// Leaves every reached state's link as none.
void number_graph_components(MarkingGraph& graph, StateIndex root, std::int32_t& component_counter);

}  // namespace vesk::marking
