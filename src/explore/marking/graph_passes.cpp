/*
 * Rejects a missing root with an InternalError before any numbering starts, then leaves the
 * traversal and the recounting to the shared graph pass.
 */
#include "explore/marking/graph_passes.hpp"

#include "graph/renumber.hpp"
#include "net/failures.hpp"

namespace vesk::marking {

void renumber_reachable_states(MarkingGraph& graph, StateIndex root, std::int64_t& states,
                               std::int64_t& transitions, std::int32_t& initial_number) {
  if (root == no_state) throw InternalError("control shouldn't reach here");
  graph::renumber_reachable_states(graph, root, states, transitions, initial_number);
}

}  // namespace vesk::marking
