#pragma once
// What every reader of a finished graph needs of its store. A construction's
// store is read through a small view type satisfying `StoredGraphView`; the
// walker, the liveness computation, the listings and the LTS writers are
// written once over that view and instantiated per kind of store.
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace vesk::graph {

// A view over one stored graph. `State` is a cheap handle (an arena index);
// a handle that is not a stored state (none, or an edge target that was never
// computed or has no successor) answers false to `is_state`.
//
//   index(s)         position of s in its store, from 0 (visited flags)
//   slot_count()     number of positions in the store (last index + 1)
//   link / set_link  the state's scratch link (walk queues, parent chains,
//                    component member lists)
//   cursor / set_cursor  the mutable number cell (numbering walks write it,
//                    depth-first walks keep their edge cursor in it)
//   component(s)     the state's strongly connected component, -1 when unset
//   state_number(s)  the number under which listings and writers show s
//   edge_count(s), edge_label(s, i), edge_target(s, i), edge_pending(s, i)
//                    the successor array in stored order; edge_pending tells a
//                    successor that was never computed (written "?")
template <class G>
concept StoredGraphView = requires(G& g, const G& cg, typename G::State s, std::size_t i, std::int32_t v) {
  typename G::State;
  { cg.is_state(s) } -> std::convertible_to<bool>;
  { cg.none() } -> std::convertible_to<typename G::State>;
  { cg.index(s) } -> std::convertible_to<std::uint32_t>;
  { cg.slot_count() } -> std::convertible_to<std::uint32_t>;
  { cg.link(s) } -> std::convertible_to<typename G::State>;
  g.set_link(s, s);
  { cg.cursor(s) } -> std::convertible_to<std::int32_t>;
  g.set_cursor(s, v);
  { cg.component(s) } -> std::convertible_to<std::int32_t>;
  { cg.state_number(s) } -> std::convertible_to<std::int32_t>;
  { cg.edge_count(s) } -> std::convertible_to<std::size_t>;
  { cg.edge_label(s, i) } -> std::convertible_to<std::int32_t>;
  { cg.edge_target(s, i) } -> std::convertible_to<typename G::State>;
  { cg.edge_pending(s, i) } -> std::convertible_to<bool>;
};

// Calls f(t) for every transition that edge i of s contributes. Stores whose
// edges carry a step (several transitions fired together) provide
// `edge_transitions(s, i, f)`; every other store contributes the edge label.
template <class G, class F>
void for_each_edge_transition(const G& g, typename G::State s, std::size_t i, F&& f) {
  if constexpr (requires { g.edge_transitions(s, i, f); }) {
    g.edge_transitions(s, i, f);
  } else {
    f(g.edge_label(s, i));
  }
}

}  // namespace vesk::graph
