#pragma once
// A pass over a finished marking graph, from its root through the edges
// whose target is a state. It is iterative, sizes its arrays from the
// graph's own slot count and does not change the store's state numbering.
// (The component pass is graph::number_components.)
#include <cstdint>

#include "explore/marking/marking_graph.hpp"

namespace vesk::marking {

// Gives every reachable state a compact number (in `cursor`) in
// breadth-first order of discovery and recounts the reachable states and the
// edges whose target is a state (parallel edges included). Records the
// root's number in initial_number.
void renumber_reachable_states(MarkingGraph& graph, StateIndex root, std::int64_t& states,
                               std::int64_t& transitions, std::int32_t& initial_number);

}  // namespace vesk::marking
