#pragma once
// Compact numbering of a finished graph: every state reachable from the root
// through edges with stored targets gets a number (in its cursor) in
// breadth-first order of discovery, and the reachable states and those edges
// (parallel edges included) are recounted. The scan queue runs through the
// states' link cells, which are none afterwards. `stand_in(t)` names the
// state that stands for an edge target t: t itself, or for class graphs the
// class that includes t, which then also replaces the target.
#include <cstdint>
#include <vector>

#include "graph/stored_graph.hpp"

namespace vesk::graph {

struct SameState {
  template <class S>
  S operator()(S s) const {
    return s;
  }
};

// Returns the state numbered 0: stand_in(root).
template <StoredGraphView G, class StandIn = SameState>
typename G::State renumber_reachable_states(G& g, typename G::State root, std::int64_t& states,
                                            std::int64_t& transitions, std::int32_t& initial_number,
                                            StandIn&& stand_in = StandIn{}) {
  using State = typename G::State;
  const State none = g.none();
  std::vector<std::uint8_t> seen(g.slot_count(), 0);
  std::uint32_t state_count = 0;
  std::int64_t edge_count = 0;
  const State r = stand_in(root);
  initial_number = g.number(r);
  g.set_link(r, none);
  seen[g.index(r)] = 1;
  g.set_cursor(r, static_cast<std::int32_t>(state_count++));
  State head = r;
  State tail = r;
  while (g.is_state(head)) {
    const State s = head;
    head = g.link(s);
    g.set_link(s, none);
    if (!g.is_state(head)) tail = none;
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      const State target = g.edge_target(s, i);
      if (!g.is_state(target)) continue;
      ++edge_count;
      const State u = stand_in(target);
      if constexpr (requires { g.set_edge_target(s, i, u); }) {
        if (u != target) g.set_edge_target(s, i, u);
      }
      if (seen[g.index(u)]) continue;
      seen[g.index(u)] = 1;
      g.set_link(u, none);
      g.set_cursor(u, static_cast<std::int32_t>(state_count++));
      if (!g.is_state(head)) {
        head = u;
      } else {
        g.set_link(tail, u);
      }
      tail = u;
    }
  }
  states = state_count;
  transitions = edge_count;
  return r;
}

}  // namespace vesk::graph
