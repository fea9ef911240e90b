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
  // Index and low-link of every state side by side, so that following an
  // edge reads one entry; a state whose component is complete gets the
  // index `finished` and is ignored from then on.
  struct Visit {
    std::int32_t index = -1;
    std::int32_t low = 0;
  };
  constexpr std::int32_t finished = 0x7fffffff;
  std::vector<Visit> visit(graph.slot_count());
  struct Frame {
    std::uint32_t next_edge;
    StateIndex state;
  };
  std::vector<Frame> frames;
  std::vector<StateIndex> members;  // the component stack
  // Entering a state starts loading the entries of all its successors.
  const auto prefetch_successors = [&](StateIndex s) {
    const std::size_t n = graph.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      const StateIndex u = graph.edge_target(s, i);
      if (graph.is_state(u)) __builtin_prefetch(&visit[u]);
    }
  };
  std::int32_t next = 0;
  visit[root] = Visit{next, next};
  prefetch_successors(root);
  ++next;
  members.push_back(root);
  frames.push_back(Frame{0, root});
  while (!frames.empty()) {
    Frame& f = frames.back();
    const StateIndex s = f.state;
    const std::size_t n = graph.edge_count(s);
    bool descended = false;
    while (f.next_edge < n) {
      const StateIndex u = graph.edge_target(s, f.next_edge++);
      if (!graph.is_state(u)) continue;
      Visit& vu = visit[u];
      if (vu.index == -1) {
        vu = Visit{next, next};
        ++next;
        prefetch_successors(u);
        members.push_back(u);
        frames.push_back(Frame{0, u});
        descended = true;
        break;
      }
      if (vu.index != finished) visit[s].low = std::min(visit[s].low, vu.low);
    }
    if (descended) continue;
    const std::int32_t index = visit[s].index;
    const std::int32_t low = visit[s].low;
    if (low == index) {
      component_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(component_counter) + 1u);
      for (;;) {
        const StateIndex top = members.back();
        members.pop_back();
        graph.set_component(top, component_counter);
        graph.set_link(top, no_state);
        visit[top].index = finished;
        if (top == s) break;
      }
    }
    frames.pop_back();
    if (!frames.empty()) {
      Visit& parent = visit[frames.back().state];
      parent.low = std::min(parent.low, low);
    }
  }
}

}  // namespace vesk::marking
