#include "explore/marking/graph_passes.hpp"

#include <algorithm>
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

void number_graph_components(MarkingGraph& graph, StateIndex root, std::int32_t& component_counter) {
  if (root == no_state) return;
  std::vector<std::int32_t> index(graph.slot_count(), -1);
  struct Frame {
    std::uint32_t next_edge;
    StateIndex state;
  };
  std::vector<Frame> frames;
  std::int32_t next = 0;
  index[root] = next++;
  graph.set_cursor(root, index[root]);
  graph.set_link(root, no_state);
  StateIndex top = root;  // of the component stack
  const auto on_stack = [&](StateIndex u) { return graph.link(u) != no_state || u == root; };
  frames.push_back(Frame{0, root});
  while (!frames.empty()) {
    Frame& f = frames.back();
    const StateIndex s = f.state;
    const std::size_t n = graph.edge_count(s);
    bool descended = false;
    while (f.next_edge < n) {
      const StateIndex u = graph.edge_target(s, f.next_edge++);
      if (!graph.is_state(u)) continue;
      if (index[u] == -1) {
        index[u] = next++;
        graph.set_cursor(u, index[u]);
        graph.set_link(u, top);
        top = u;
        frames.push_back(Frame{0, u});
        descended = true;
        break;
      }
      if (on_stack(u)) graph.set_cursor(s, std::min(graph.cursor(s), graph.cursor(u)));
    }
    if (descended) continue;
    if (graph.cursor(s) == index[s]) {
      component_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(component_counter) + 1u);
      while (top != no_state && index[top] >= index[s]) {
        const StateIndex below = graph.link(top);
        graph.set_component(top, component_counter);
        graph.set_link(top, no_state);
        top = below;
      }
    }
    frames.pop_back();
    if (!frames.empty()) {
      const StateIndex parent = frames.back().state;
      graph.set_cursor(parent, std::min(graph.cursor(parent), graph.cursor(s)));
    }
  }
}

}  // namespace vesk::marking
