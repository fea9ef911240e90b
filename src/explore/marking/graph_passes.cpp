#include "explore/marking/graph_passes.hpp"

#include <vector>

#include "net/failures.hpp"

namespace vesk::marking {

void renumber_reachable_states(MarkingGraph& graph, StateIndex root, std::int32_t& states,
                               std::int32_t& transitions, std::int32_t& initial_number) {
  if (root == no_state) throw InternalError("control shouldn't reach here");
  std::vector<std::uint8_t> seen(graph.slot_count(), 0);
  std::uint32_t state_count = 0;
  std::uint32_t edge_count = 0;
  initial_number = graph.number(root);
  graph.set_link(root, no_state);
  seen[root] = 1;
  graph.set_cursor(root, static_cast<std::int32_t>(state_count++));
  StateIndex head = root;
  StateIndex tail = root;
  while (head != no_state) {
    const StateIndex s = head;
    head = graph.link(s);
    graph.set_link(s, no_state);
    if (head == no_state) tail = no_state;
    const std::size_t n = graph.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      const StateIndex u = graph.edge_target(s, i);
      if (!graph.is_state(u)) continue;
      ++edge_count;
      if (seen[u]) continue;
      seen[u] = 1;
      graph.set_link(u, no_state);
      graph.set_cursor(u, static_cast<std::int32_t>(state_count++));
      if (head == no_state) {
        head = u;
      } else {
        graph.set_link(tail, u);
      }
      tail = u;
    }
  }
  states = static_cast<std::int32_t>(state_count);
  transitions = static_cast<std::int32_t>(edge_count);
}

}  // namespace vesk::marking
