#pragma once
// Liveness flags of a stored graph: dead transitions, deadlock states, states
// of terminal components and transitions that fire in every terminal
// component. The components themselves were numbered by the construction;
// this reads the numbers in one walk, threading each component's members
// through the states' link cells, then makes one pass over the terminal
// components.
#include <cstdint>
#include <vector>

#include "graph/edge_reader.hpp"
#include "graph/stored_graph.hpp"
#include "graph/stored_graph_walk.hpp"

namespace vesk::report {

// The four flag vectors (1 = set): a byte per transition, a bit per state
// (the per-state ones are made while the whole graph is held).
struct LivenessFlags {
  std::vector<std::uint8_t> live_transitions;
  std::vector<std::uint8_t> dead_transitions;
  std::vector<bool> live_states;
  std::vector<bool> deadlock_states;
};

struct LivenessCounts {
  std::int64_t live_transitions = 0;
  std::int64_t dead_transitions = 0;
  std::int64_t live_states = 0;
  std::int64_t deadlock_states = 0;
};

// What the report needs besides the flags: whether every transition is live
// and the head of each component's member list (threaded through the link
// cells of the graph the flags were computed on).
template <class State>
struct LivenessResult {
  bool all_live = true;
  std::vector<State> component_lists;
};

LivenessCounts count_liveness_flags(const LivenessFlags& flags);
bool all_flags_set(const std::vector<std::uint8_t>& flags);

// `component_count` is the construction's component counter + 1. The state
// vectors are sized from the store's real number of slots, which bounds every
// state number whatever the numbering.
template <graph::StoredGraphView G>
LivenessResult<typename G::State> compute_liveness_flags(G& g, typename G::State root,
                                                         std::int32_t component_count,
                                                         std::size_t transition_count, graph::WalkOrder order,
                                                         LivenessFlags& flags) {
  using State = typename G::State;
  const std::size_t k = component_count > 0 ? static_cast<std::size_t>(component_count) : 0;
  const std::size_t states = g.slot_count();
  LivenessResult<State> result;
  result.component_lists.assign(k, g.none());
  std::vector<std::uint8_t> terminal(k, 1);
  flags.deadlock_states.assign(states, false);
  flags.dead_transitions.assign(transition_count, 1);
  const graph::EdgeReader<G> edges(g);

  auto collect = [&](State s) {
    const std::int32_t c = g.component(s);
    if (c < 0 || static_cast<std::size_t>(c) >= k) return;
    g.set_link(s, result.component_lists[c]);
    result.component_lists[c] = s;
    bool has_successor = false;
    const auto range = edges.range(s);
    for (std::uint32_t p = range.first; p < range.end; ++p) {
      const State t = edges.target(s, p);
      if (!g.is_state(t)) continue;
      const std::int32_t c2 = g.component(t);
      if (c2 < 0) continue;
      edges.for_each_transition(s, p, [&](std::int32_t tr) {
        if (tr >= 0 && static_cast<std::size_t>(tr) < transition_count) {
          flags.dead_transitions[tr] = 0;
        }
      });
      has_successor = true;
      if (c2 != c) terminal[c] = 0;
    }
    if (!has_successor) {
      const std::int32_t n = g.state_number(s);
      if (n >= 0 && static_cast<std::size_t>(n) < states) flags.deadlock_states[n] = true;
    }
  };
  graph::emit_stored_graph(g, root, order, graph::NoAction{}, collect);

  flags.live_states.assign(states, false);
  flags.live_transitions.assign(transition_count, 1);
  std::vector<std::uint8_t> fired(transition_count);
  for (std::size_t c = k; c-- > 0;) {
    if (!terminal[c]) continue;
    fired.assign(transition_count, 0);
    for (State s = result.component_lists[c]; g.is_state(s) && g.component(s) >= 0; s = g.link(s)) {
      const std::int32_t n = g.state_number(s);
      if (n >= 0 && static_cast<std::size_t>(n) < states) flags.live_states[n] = true;
      const auto range = edges.range(s);
      for (std::uint32_t p = range.first; p < range.end; ++p) {
        if (!g.is_state(edges.target(s, p))) continue;
        edges.for_each_transition(s, p, [&](std::int32_t tr) {
          if (tr >= 0 && static_cast<std::size_t>(tr) < transition_count) fired[tr] = 1;
        });
      }
    }
    for (std::size_t t = transition_count; t-- > 0;) {
      if (!fired[t]) flags.live_transitions[t] = 0;
    }
  }
  result.all_live = all_flags_set(flags.live_transitions);
  return result;
}

}  // namespace vesk::report
