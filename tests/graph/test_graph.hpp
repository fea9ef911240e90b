/*
 * Gives tests an in-memory graph that satisfies StoredGraphView, so walks and writers can run
 * without a real exploration. The accessors index nodes directly and check no bounds, so an edge
 * target must pass is_state before it is used as a state.
 */
#pragma once
// A small stored graph for the walker, liveness and listing tests: states in
// a vector, edges as (label, target) with two markers for absent targets.
#include <cstdint>
#include <vector>

#include "graph/stored_graph.hpp"

namespace vesk::testing {

struct TestGraph {
  using State = std::uint32_t;
  // The three markers are the top values of State, beyond nodes.size() in graphs of practical
  // size, so is_state rejects them.
  static constexpr State no = 0xffffffffu;
  static constexpr State pending = 0xfffffffeu;
  static constexpr State no_successor = 0xfffffffdu;

  struct Edge {
    std::int32_t label;
    State target;
  };
  struct Node {
    State link = no;
    // Doubles as the walk cursor: set_cursor overwrites the index the constructor put here.
    std::int32_t number = 0;
    std::int32_t component = -1;
    std::vector<Edge> edges;
  };
  std::vector<Node> nodes;
  // When false, state_number returns the state's index whatever the cursor holds; when true it
  // reads the shared cell.
  bool number_from_cursor = false;

  explicit TestGraph(std::size_t n) : nodes(n) {
    for (std::size_t i = 0; i < n; ++i) nodes[i].number = static_cast<std::int32_t>(i);
  }
  void edge(State from, std::int32_t label, State to) { nodes[from].edges.push_back({label, to}); }

  bool is_state(State s) const { return s < nodes.size(); }
  State none() const { return no; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return static_cast<std::uint32_t>(nodes.size()); }
  State link(State s) const { return nodes[s].link; }
  void set_link(State s, State l) { nodes[s].link = l; }
  std::int32_t cursor(State s) const { return nodes[s].number; }
  void set_cursor(State s, std::int32_t v) { nodes[s].number = v; }
  std::int32_t component(State s) const { return nodes[s].component; }
  std::int32_t state_number(State s) const {
    return number_from_cursor ? nodes[s].number : static_cast<std::int32_t>(s);
  }
  std::size_t edge_count(State s) const { return nodes[s].edges.size(); }
  std::int32_t edge_label(State s, std::size_t i) const { return nodes[s].edges[i].label; }
  State edge_target(State s, std::size_t i) const { return nodes[s].edges[i].target; }
  bool edge_pending(State s, std::size_t i) const { return nodes[s].edges[i].target == pending; }
  void set_edge_label(State s, std::size_t i, std::int32_t label) { nodes[s].edges[i].label = label; }
};

static_assert(graph::StoredGraphView<TestGraph>);

}  // namespace vesk::testing
