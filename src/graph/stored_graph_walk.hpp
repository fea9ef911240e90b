#pragma once
// The one traversal through which a finished graph is read. The queue
// (breadth-first) or the current path (depth-first) is threaded through the
// states' own link cells and the depth-first edge cursor lives in their
// number cells, so beyond one visited bit per state the walk allocates
// nothing that grows with the graph and never recurses.
#include <cstdint>
#include <vector>

#include "graph/edge_reader.hpp"
#include "graph/stored_graph.hpp"

namespace vesk::graph {

enum class WalkOrder : std::uint8_t { breadth_first, depth_first };

// A sink or hook that does nothing.
struct NoAction {
  template <class S>
  void operator()(S) const {}
};

// Numbering sink: gives the reached states 0, 1, 2, ... in walk order.
template <class G>
struct NumberStates {
  G* graph;
  std::int32_t next = 0;
  void operator()(typename G::State s) { graph->set_cursor(s, next++); }
};

// The transition index of an edge label word: plain (0 <= w < 0x10000000),
// offset by 0x10000000, or negated as -(t + 1). Only graphs refined after
// their construction carry the two shifted forms.
constexpr std::int32_t plain_transition(std::int32_t w) {
  if (w < 0) return -(w + 1);
  if (w >= 0x10000000) return w - 0x10000000;
  return w;
}

// Numbering sink of the refined class graphs: numbers the state like
// NumberStates, restores the plain form of its edge labels and counts its
// edges with stored targets. Needs a view that can rewrite a label.
template <class G>
struct NumberAndNormalise {
  G* graph;
  std::int64_t* edge_count;
  std::int32_t next = 0;
  void operator()(typename G::State s) {
    graph->set_cursor(s, next++);
    for (std::size_t i = graph->edge_count(s); i-- > 0;) {
      if (!graph->is_state(graph->edge_target(s, i))) continue;
      const std::int32_t w = graph->edge_label(s, i);
      if (plain_transition(w) != w) graph->set_edge_label(s, i, plain_transition(w));
      ++*edge_count;
    }
  }
};

// Applies `sink` to every state reachable from `root` through edges with
// stored targets, once, when the walk first reaches it; applies `hook` when
// the state is expanded (breadth-first) or finished (depth-first). The hook
// may overwrite the state's link cell: the walk reads it before the hook.
template <StoredGraphView G, class Sink, class Hook = NoAction>
void emit_stored_graph(G& g, typename G::State root, WalkOrder order, Sink&& sink, Hook&& hook = Hook{}) {
  using State = typename G::State;
  if (!g.is_state(root)) return;
  std::vector<std::uint64_t> visited_bits((std::size_t{g.slot_count()} + 63) / 64, 0);
  // Marks the state visited; false when it already was.
  const auto visit = [&](State t) {
    const std::uint32_t i = g.index(t);
    std::uint64_t& word = visited_bits[i >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if ((word & bit) != 0) return false;
    word |= bit;
    return true;
  };
  const State none = g.none();

  if (order == WalkOrder::breadth_first) {
    const EdgeReader<G> edges(g);
    g.set_link(root, none);
    visit(root);
    sink(root);
    State current = root;
    State tail = none;
    for (;;) {
      State head = g.link(current);
      g.set_link(current, none);
      const auto range = edges.range(current);
      hook(current);
      if (!g.is_state(head)) tail = none;
      for (std::uint32_t p = range.first; p < range.end; ++p) {
        const State t = edges.target(current, p);
        if (!g.is_state(t) || !visit(t)) continue;
        sink(t);
        g.set_link(t, none);
        if (!g.is_state(tail)) {
          head = t;
        } else {
          g.set_link(tail, t);
        }
        tail = t;
      }
      if (!g.is_state(head)) return;
      current = head;
    }
  }

  g.set_link(root, none);
  g.set_cursor(root, 0);
  visit(root);
  sink(root);
  State current = root;
  for (;;) {
    const State parent = g.link(current);
    bool descended = false;
    const std::size_t count = g.edge_count(current);
    while (static_cast<std::size_t>(g.cursor(current)) < count) {
      const std::int32_t at = g.cursor(current);
      const State t = g.edge_target(current, static_cast<std::size_t>(at));
      g.set_cursor(current, at + 1);
      if (!g.is_state(t) || !visit(t)) continue;
      sink(t);
      g.set_link(t, current);
      g.set_cursor(t, 0);
      current = t;
      descended = true;
      break;
    }
    if (descended) continue;
    hook(current);
    if (!g.is_state(parent)) return;
    current = parent;
  }
}

}  // namespace vesk::graph
