#pragma once
// The strongly connected components of a finished stored graph, from its
// root through the edges whose target is a state: Tarjan's algorithm (in a
// form with one cell a state for rank and low link) on explicit stacks, one
// pass, nothing recursive.
// Components are numbered in the order they complete (a component after
// every one it reaches), going on from `counter`, which ends as the last
// number given. Every reached state's link is left as none. The view needs
// `set_component(s, c)` beside the stored-graph view. A store that offers
// its raw edges is first tried for one component spanning every state
// (the graph of a reversible net), which streaming sweeps recognise
// without the search.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graph/edge_reader.hpp"
#include "graph/mapped_array.hpp"
#include "graph/stored_graph.hpp"

namespace vesk::graph {

// Whether every state of g is reached from the root and reaches it back,
// so that the whole graph is one component (as on the graphs of
// reversible nets); false also when the sweeps give up. Sweeps over the
// edge words in state order, streamed rather than chased, with a bit per
// state that stays in cache, decide it at a small fraction of the search's
// cost. One forward sweep suffices since a state is stored after the state
// it was found from; the states that reach the root are gathered by sweeps
// in alternating directions while they gain any, within a budget of edge
// reads that keeps a failed attempt cheap beside the search.
template <StoredGraphView G>
bool is_one_component(const G& g, const EdgeReader<G>& edges, typename G::State root) {
  using State = typename G::State;
  const std::uint32_t slots = g.slot_count();
  if (g.index(root) != 0) return false;
  // A state without successors reaches nothing.
  std::uint64_t edge_total = 0;
  for (std::uint32_t i = 0; i < slots; ++i) {
    const auto r = edges.range(static_cast<State>(i));
    if (r.first == r.end && i != 0) return false;
    edge_total += r.end - r.first;
  }
  std::vector<std::uint64_t> marks((std::size_t{slots} + 63) / 64, 0);
  const auto marked = [&](std::uint32_t i) { return (marks[i >> 6] >> (i & 63)) & 1u; };
  const auto mark = [&](std::uint32_t i) { marks[i >> 6] |= std::uint64_t{1} << (i & 63); };
  mark(0);
  for (std::uint32_t i = 0; i < slots; ++i) {
    if (!marked(i)) return false;  // not reached from a state stored before it
    const auto r = edges.range(static_cast<State>(i));
    for (std::uint32_t p = r.first; p < r.end; ++p) {
      const State u = edges.target(static_cast<State>(i), p);
      if (g.is_state(u)) mark(g.index(u));
    }
  }
  std::fill(marks.begin(), marks.end(), 0);
  mark(0);
  std::uint32_t reaching = 1;
  std::uint64_t budget = 16 * edge_total;
  // Branch-free over the edges: whether a successor is marked is as good
  // as random, so testing each would mostly mispredict.
  const auto try_state = [&](std::uint32_t i) {
    if (marked(i)) return;
    const auto r = edges.range(static_cast<State>(i));
    budget -= std::min<std::uint64_t>(budget, r.end - r.first);
    std::uint64_t any = 0;
    for (std::uint32_t p = r.first; p < r.end; ++p) {
      const State u = edges.target(static_cast<State>(i), p);
      const std::uint32_t at = g.is_state(u) ? g.index(u) : i;
      any |= marks[at >> 6] >> (at & 63);
    }
    if ((any & 1u) != 0) {
      mark(i);
      ++reaching;
    }
  };
  for (bool upward = true; reaching < slots; upward = !upward) {
    const std::uint32_t before = reaching;
    if (upward) {
      for (std::uint32_t i = 0; i < slots && budget > 0; ++i) try_state(i);
    } else {
      for (std::uint32_t i = slots; i-- > 0 && budget > 0;) try_state(i);
    }
    if (reaching == before || budget == 0) return reaching == slots;
  }
  return true;
}

template <StoredGraphView G>
requires requires(G& g, typename G::State s) { g.set_component(s, std::int32_t{0}); }
void number_components(G& g, typename G::State root, std::int32_t& counter) {
  using State = typename G::State;
  if (!g.is_state(root)) return;
  const EdgeReader<G> edges(g);
  // One cell per state (rank and low link in one): 0 while
  // unvisited, then the state's visit rank lowered to the least rank it
  // reaches, and, once its component is complete, `done`, above every
  // rank, so that it no longer lowers anything. Half the memory of a rank
  // and a low link apiece, and so fewer cache misses on the one read that
  // every edge makes. The cells are, by what the store offers:
  // - its component cells not yet written, with its link cells given up
  //   meanwhile (every reached state's link ends as none anyway): a
  //   completed state's cell then holds its component as `done` less the
  //   number of components completed before, still above every rank, and
  //   the numbers are put in place by one sweep at the end;
  // - its link cells: every reached state's link ends as none, which is
  //   `done`;
  // - else an array of their own, read at random (huge pages spare most of
  //   the address translation misses; a fresh mapping is zero).
  constexpr bool lent = requires { g.link_cells(); };
  constexpr bool numbered_in_place = requires {
    g.fresh_component_cells();
    g.drop_links();
  };
  constexpr std::uint32_t done = 0xffffffffu;
  if constexpr (EdgeReader<G>::raw) {
    if (is_one_component(g, edges, root)) {
      counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
      for (std::uint32_t i = 0; i < g.slot_count(); ++i) g.set_component(static_cast<State>(i), counter);
      if constexpr (numbered_in_place) {
        g.drop_links();
      } else {
        for (std::uint32_t i = 0; i < g.slot_count(); ++i) g.set_link(static_cast<State>(i), g.none());
      }
      return;
    }
  }
  MappedArray<std::uint32_t> own_cells(true);
  std::uint32_t* rank = nullptr;
  std::int32_t* in_place = nullptr;
  // Component ids stay above every rank while the states are fewer than
  // half the 32-bit range.
  if constexpr (numbered_in_place) {
    if (g.slot_count() < 0x7fffffffu) in_place = g.fresh_component_cells();
  }
  if (in_place != nullptr) {
    if constexpr (numbered_in_place) g.drop_links();
    rank = reinterpret_cast<std::uint32_t*>(in_place);
    std::fill_n(rank, g.slot_count(), 0u);
  } else if constexpr (lent) {
    if (g.none() != done) throw std::logic_error("component pass: link cells with another none");
    rank = g.link_cells();
    std::fill_n(rank, g.slot_count(), 0u);
  } else {
    own_cells.resize_for_overwrite(g.slot_count());
    rank = own_cells.data();
  }
  const std::uint32_t counter_before = static_cast<std::uint32_t>(counter);
  const auto complete = [&](State w) {
    if (in_place != nullptr) {
      rank[g.index(w)] = done - (static_cast<std::uint32_t>(counter) - counter_before - 1u);
      return;
    }
    rank[g.index(w)] = done;
    g.set_component(w, counter);
    if constexpr (!lent) g.set_link(w, g.none());
  };
  // A suspended state and the position of the edge it descended by; its
  // root flag (no edge has led below its own rank) lies on a stack of its
  // own, so that a frame is 8 bytes: the stacks can hold most of the
  // graph's states (a long path, a large component). They grow by
  // remapping, never by copying. The state being scanned keeps its edge
  // position, edge end, rank and root flag in locals, so that the scan
  // touches memory only for the edge words and the successors' cells.
  struct Frame {
    State state;
    std::uint32_t pos;
  };
  MappedArray<Frame> frames;
  MappedArray<std::uint8_t> roots;
  MappedArray<State> waiting;  // states of unfinished components that are not their root
  std::uint32_t next_rank = 1;
  State s = root;
  std::uint32_t pos = 0;
  std::uint32_t end = 0;
  std::uint32_t low = 0;
  bool is_root = true;
  // Entering a state starts loading the cells of all its successors (and
  // where their edges lie, for a store that can say).
  const auto enter = [&](State v) {
    s = v;
    low = next_rank++;
    rank[g.index(v)] = low;
    is_root = true;
    const auto r = edges.range(v);
    pos = r.first;
    end = r.end;
    for (std::uint32_t p = pos; p < end; ++p) {
      const State u = edges.target(v, p);
      if (!g.is_state(u)) continue;
      __builtin_prefetch(&rank[g.index(u)]);
      if constexpr (requires { g.prefetch_edges(u); }) g.prefetch_edges(u);
    }
  };
  // An edge of the scanned state led to a state of the given rank.
  const auto lower = [&](std::uint32_t r) {
    if (r < low) {
      low = r;
      rank[g.index(s)] = r;
      is_root = false;
    }
  };
  enter(root);
  for (;;) {
    bool descended = false;
    while (pos < end) {
      const State u = edges.target(s, pos);
      if (g.is_state(u)) {
        const std::uint32_t ru = rank[g.index(u)];
        if (ru == 0) {
          frames.push_back(Frame{s, pos});
          roots.push_back(is_root ? 1 : 0);
          enter(u);
          descended = true;
          break;
        }
        lower(ru);
      }
      ++pos;
    }
    if (descended) continue;
    std::uint32_t left_rank = low;  // what s leaves in its cell
    if (is_root) {
      counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
      --next_rank;
      while (!waiting.empty() && rank[g.index(waiting[waiting.size() - 1])] >= low) {
        complete(waiting[waiting.size() - 1]);
        waiting.resize_for_overwrite(waiting.size() - 1);
        --next_rank;
      }
      complete(s);
      left_rank = done;
    } else {
      waiting.push_back(s);
    }
    if (frames.empty()) break;
    // Back to the parent: its edge end and rank are read again, both
    // loads independent of the edge word at its position.
    const Frame f = frames[frames.size() - 1];
    frames.resize_for_overwrite(frames.size() - 1);
    is_root = roots[roots.size() - 1] != 0;
    roots.resize_for_overwrite(roots.size() - 1);
    s = f.state;
    pos = f.pos + 1;
    end = edges.range(s).end;
    low = rank[g.index(s)];
    lower(left_rank);
  }
  if (in_place != nullptr) {
    for (std::uint32_t i = 0; i < g.slot_count(); ++i) {
      const std::uint32_t v = rank[i];
      in_place[i] = v == 0 ? -1 : static_cast<std::int32_t>(counter_before + 1u + (done - v));
    }
  }
}

}  // namespace vesk::graph
