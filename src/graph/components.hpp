#pragma once
// The strongly connected components of a finished stored graph, from its
// root through the edges whose target is a state: Tarjan's algorithm (in
// Pearce's one-cell form) on explicit stacks, one pass, nothing recursive.
// Components are numbered in the order they complete (a component after
// every one it reaches), going on from `counter`, which ends as the last
// number given. Every reached state's link is left as none. The view needs
// `set_component(s, c)` beside the stored-graph view.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/mapped_array.hpp"
#include "graph/stored_graph.hpp"

namespace vesk::graph {

template <StoredGraphView G>
requires requires(G& g, typename G::State s) { g.set_component(s, std::int32_t{0}); }
void number_components(G& g, typename G::State root, std::int32_t& counter) {
  using State = typename G::State;
  if (!g.is_state(root)) return;
  // One cell per state (Pearce's variant of Tarjan's algorithm): 0 while
  // unvisited, then the state's visit rank lowered to the least rank it
  // reaches, and, once its component is complete, a value above every rank
  // still in use, so that it no longer lowers anything. Half the memory of
  // a rank and a low link apiece, and so fewer cache misses on the one
  // read that every edge makes.
  std::vector<std::uint32_t> rank(g.slot_count(), 0);
  struct Frame {
    State state;
    std::uint32_t next_edge : 31;
    std::uint32_t root : 1;  // no edge has led below its own rank
  };
  // The two stacks can hold most of the graph's states (a long path, a
  // large component): they grow by remapping, never by copying.
  MappedArray<Frame> frames;
  MappedArray<State> waiting;  // states of unfinished components that are not their root
  const auto pop = [](auto& stack) { stack.resize_for_overwrite(stack.size() - 1); };
  std::uint32_t next_rank = 1;
  std::uint32_t finished = g.slot_count() - 1;  // counts down, one value per component
  // Entering a state starts loading the cells of all its successors (and
  // where their edges lie, for a store that can say).
  const auto enter = [&](State s) {
    rank[g.index(s)] = next_rank++;
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      const State u = g.edge_target(s, i);
      if (!g.is_state(u)) continue;
      __builtin_prefetch(&rank[g.index(u)]);
      if constexpr (requires { g.prefetch_edges(u); }) g.prefetch_edges(u);
    }
    frames.push_back(Frame{s, 0, 1});
  };
  const auto lower = [&](Frame& f, State u) {
    std::uint32_t& rs = rank[g.index(f.state)];
    const std::uint32_t ru = rank[g.index(u)];
    if (ru < rs) {
      rs = ru;
      f.root = 0;
    }
  };
  enter(root);
  while (!frames.empty()) {
    Frame& f = frames[frames.size() - 1];
    const State s = f.state;
    const std::size_t n = g.edge_count(s);
    bool descended = false;
    while (f.next_edge < n) {
      const State u = g.edge_target(s, f.next_edge);
      if (!g.is_state(u)) {
        ++f.next_edge;
        continue;
      }
      if (rank[g.index(u)] == 0) {
        enter(u);  // f is not used again before the frame is back on top
        descended = true;
        break;
      }
      lower(f, u);
      ++f.next_edge;
    }
    if (descended) continue;
    const bool is_root = f.root != 0;
    pop(frames);
    if (is_root) {
      counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
      const std::uint32_t own = rank[g.index(s)];
      --next_rank;
      while (!waiting.empty() && rank[g.index(waiting[waiting.size() - 1])] >= own) {
        const State w = waiting[waiting.size() - 1];
        pop(waiting);
        rank[g.index(w)] = finished;
        g.set_component(w, counter);
        g.set_link(w, g.none());
        --next_rank;
      }
      rank[g.index(s)] = finished;
      g.set_component(s, counter);
      g.set_link(s, g.none());
      --finished;
    } else {
      waiting.push_back(s);
    }
    if (!frames.empty()) {
      Frame& parent = frames[frames.size() - 1];
      lower(parent, s);
      ++parent.next_edge;
    }
  }
}

}  // namespace vesk::graph
