#pragma once
// The strongly connected components of a finished stored graph, from its
// root through the edges whose target is a state: Tarjan's algorithm on
// explicit stacks, one pass, nothing recursive. Components are numbered in
// the order they complete (a component after every one it reaches), going
// on from `counter`, which ends as the last number given. Every reached
// state's link is left as none. The view needs `set_component(s, c)`
// beside the stored-graph view.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/stored_graph.hpp"

namespace vesk::graph {

template <StoredGraphView G>
requires requires(G& g, typename G::State s) { g.set_component(s, std::int32_t{0}); }
void number_components(G& g, typename G::State root, std::int32_t& counter) {
  using State = typename G::State;
  if (!g.is_state(root)) return;
  // Index and low-link of every state side by side, so that following an
  // edge reads one entry; a state whose component is complete gets the
  // index `finished` and is ignored from then on.
  struct Visit {
    std::int32_t index = -1;
    std::int32_t low = 0;
  };
  constexpr std::int32_t finished = 0x7fffffff;
  std::vector<Visit> visit(g.slot_count());
  struct Frame {
    std::uint32_t next_edge;
    State state;
  };
  std::vector<Frame> frames;
  std::vector<State> members;  // the component stack
  // Entering a state starts loading the entries of all its successors.
  const auto prefetch_successors = [&](State s) {
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      const State u = g.edge_target(s, i);
      if (g.is_state(u)) __builtin_prefetch(&visit[g.index(u)]);
    }
  };
  std::int32_t next = 0;
  visit[g.index(root)] = Visit{next, next};
  prefetch_successors(root);
  ++next;
  members.push_back(root);
  frames.push_back(Frame{0, root});
  while (!frames.empty()) {
    Frame& f = frames.back();
    const State s = f.state;
    const std::size_t n = g.edge_count(s);
    bool descended = false;
    while (f.next_edge < n) {
      const State u = g.edge_target(s, f.next_edge++);
      if (!g.is_state(u)) continue;
      Visit& vu = visit[g.index(u)];
      if (vu.index == -1) {
        vu = Visit{next, next};
        ++next;
        prefetch_successors(u);
        members.push_back(u);
        frames.push_back(Frame{0, u});
        descended = true;
        break;
      }
      if (vu.index != finished) {
        Visit& vs = visit[g.index(s)];
        vs.low = std::min(vs.low, vu.low);
      }
    }
    if (descended) continue;
    const std::int32_t index = visit[g.index(s)].index;
    const std::int32_t low = visit[g.index(s)].low;
    if (low == index) {
      counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
      for (;;) {
        const State top = members.back();
        members.pop_back();
        g.set_component(top, counter);
        g.set_link(top, g.none());
        visit[g.index(top)].index = finished;
        if (top == s) break;
      }
    }
    frames.pop_back();
    if (!frames.empty()) {
      Visit& parent = visit[g.index(frames.back().state)];
      parent.low = std::min(parent.low, low);
    }
  }
}

}  // namespace vesk::graph
