#pragma once
// Tarjan's algorithm from the root over any stored graph: each reachable
// state gets the number of its strongly connected component, numbered on
// from component_counter in the order components complete (a component after
// all those it reaches). Leaves every reached state's link as none.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/stored_graph.hpp"

namespace vesk::graph {

template <StoredGraphView G>
void number_graph_components(G& graph, typename G::State root, std::int32_t& component_counter) {
  using StateIndex = typename G::State;
  const StateIndex no_state = graph.none();
  if (!graph.is_state(root)) return;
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
      if (graph.is_state(u)) __builtin_prefetch(&visit[graph.index(u)]);
    }
  };
  std::int32_t next = 0;
  visit[graph.index(root)] = Visit{next, next};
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
      Visit& vu = visit[graph.index(u)];
      if (vu.index == -1) {
        vu = Visit{next, next};
        ++next;
        prefetch_successors(u);
        members.push_back(u);
        frames.push_back(Frame{0, u});
        descended = true;
        break;
      }
      if (vu.index != finished) visit[graph.index(s)].low = std::min(visit[graph.index(s)].low, vu.low);
    }
    if (descended) continue;
    const std::int32_t index = visit[graph.index(s)].index;
    const std::int32_t low = visit[graph.index(s)].low;
    if (low == index) {
      component_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(component_counter) + 1u);
      for (;;) {
        const StateIndex top = members.back();
        members.pop_back();
        graph.set_component(top, component_counter);
        graph.set_link(top, no_state);
        visit[graph.index(top)].index = finished;
        if (top == s) break;
      }
    }
    frames.pop_back();
    if (!frames.empty()) {
      Visit& parent = visit[graph.index(frames.back().state)];
      parent.low = std::min(parent.low, low);
    }
  }
}


}  // namespace vesk::graph
