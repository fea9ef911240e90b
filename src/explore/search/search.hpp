#pragma once
// The searches of every construction, written once: breadth-first,
// depth-first, and depth-first with the strongly connected components
// numbered on the way (Tarjan's algorithm on explicit stacks). Each is a
// template over a family's explorer, which knows how to store a state, list
// its edges and fire one; the search owns the order, the counts, the limit
// tests before every successor, the drain after a limit and the progress
// lines. Nothing recurses and nothing is allocated per successor.
//
// The explorer X (one object per construction):
//   X::State                     an unsigned arena index; states are numbered
//                                0, 1, 2, ... in creation order
//   graph() -> G&                its stored graph (graph::StoredGraphView with
//                                set_component); a new state takes the next
//                                slot, so the breadth-first queue is the
//                                range of slots not yet expanded
//   start(outcome) -> State      stores the initial state; graph().none()
//                                when it cannot (outcome set)
//   start_clock()                starts the -t clock (after the start)
//   limit_reached(states) -> bool  the -c and -t tests, run before every
//                                successor; the explorer latches -c itself
//   expand(s, outcome) -> bool   gives s its edge array, every edge
//                                unexplored; false (outcome set) when s
//                                cannot be expanded
//   fire(s, i, parent, target, outcome) -> Fired
//                                computes the successor of edge i of s,
//                                stores it (parent: the state the store
//                                records as its parent, or none) and sets
//                                the edge's target; target receives the
//                                state reached (the new state of a witness)
// and, when it has them:
//   skip(s) -> bool              breadth-first: a queued state that is not to
//                                be expanded (a class subsumed while queued),
//                                in the main loop and in the drain
//   expand_unfired(s, outcome) -> bool  the drain's expansion (default expand)
//   look_ahead(s)                breadth-first: s is the next queued state
//   before_expand(s, outcome) -> bool   breadth-first: false ends the search
//                                before s is expanded (outcome set)
//   subsumed_count() -> int32    the "linked" count of the inclusion line
//   finish(result)               the post-exploration passes, run on every
//                                way out (before the last progress line is
//                                erased); failures in it propagate
// Any exception that start, expand or fire let escape ends the search with
// the outcome "other", but CountOverflow, which ends it as a count above -b
// does.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <new>
#include <ostream>
#include <type_traits>
#include <vector>

#include "graph/exploration_outcome.hpp"
#include "graph/progress.hpp"
#include "graph/stored_graph.hpp"
#include "net/failures.hpp"
#include "net/marking.hpp"

namespace vesk::search {

// What fire did with one edge.
enum class Fired : std::uint8_t {
  old_state,    // a stored state: one edge
  new_state,    // a new state: one state and one edge
  witness,      // the stopping test's witness: one state and one edge, then the end
  not_firable,  // the edge cannot fire: its target says so, nothing is counted
  stopped,      // a failure ended the search; the explorer set the outcome
};

struct ExplorationResult {
  // 64-bit: the arena holds up to 2^32 - 1 states and edges.
  std::int64_t transitions = 0;  // edges whose target is a state
  std::int64_t states = 0;
  ExplorationOutcome outcome;
  StateHandle root = no_state_handle;  // none when no graph was built
};

struct SearchSettings {
  std::ostream* error = nullptr;  // progress lines go here
  bool stats = false;             // progress lines, and the erase at the end
  // Breadth-first: the line written before each expanded state ("N states",
  // or the inclusion form); off where the explorer writes its own.
  bool queue_line = true;
  bool inclusion = false;
  // Breadth-first: fire receives the expanded state as parent (the store
  // keeps parent links for the stopping test); otherwise none, and the
  // states still queued when the search ends are left threaded through
  // their links, each naming the next.
  bool parents = true;
};

// Cells that may outlive one search.
struct SearchCells {
  graph::ProgressCounters& progress;
  graph::StoreProgressCounters& store_progress;
  std::int32_t& component_counter;  // the last component numbered
};

template <class X>
concept Explorer = requires(X& x, typename X::State s, std::size_t i, typename X::State& target,
                            ExplorationOutcome& outcome, std::int64_t states) {
  requires std::unsigned_integral<typename X::State>;
  requires graph::StoredGraphView<std::remove_reference_t<decltype(x.graph())>>;
  { x.start(outcome) } -> std::same_as<typename X::State>;
  x.start_clock();
  { x.limit_reached(states) } -> std::convertible_to<bool>;
  { x.expand(s, outcome) } -> std::convertible_to<bool>;
  { x.fire(s, i, s, target, outcome) } -> std::same_as<Fired>;
};

namespace detail {

template <class X>
bool skipped(X& x, typename X::State s) {
  if constexpr (requires { x.skip(s); }) {
    return x.skip(s);
  } else {
    return false;
  }
}

template <class X>
bool expand_unfired(X& x, typename X::State s, ExplorationOutcome& outcome) {
  if constexpr (requires { x.expand_unfired(s, outcome); }) {
    return x.expand_unfired(s, outcome);
  } else {
    return x.expand(s, outcome);
  }
}

template <class X>
void finish(X& x, const SearchSettings& settings, ExplorationResult& r) {
  if constexpr (requires { x.finish(r); }) x.finish(r);
  if (settings.stats) graph::erase_progress_line(*settings.error);
}

// Stores the initial state and starts the clock; none when the start failed.
template <class X>
typename X::State start(X& x, ExplorationResult& r) {
  const typename X::State s0 = x.start(r.outcome);
  if (!x.graph().is_state(s0)) return s0;
  x.start_clock();
  r.root = s0;
  r.states = 1;
  r.transitions = 0;
  return s0;
}

// The breadth-first loop; returns the first state left in the queue.
template <class X>
typename X::State breadth_first_loop(X& x, const SearchSettings& settings, SearchCells& cells,
                                     ExplorationResult& r) {
  using State = typename X::State;
  auto& g = x.graph();
  const State s0 = start(x, r);
  if (!g.is_state(s0)) return static_cast<State>(g.slot_count());
  State head = s0;
  while (head < g.slot_count()) {
    const State s = head++;
    if (skipped(x, s)) continue;
    if constexpr (requires { x.before_expand(s, r.outcome); }) {
      if (!x.before_expand(s, r.outcome)) return head;
    }
    if (settings.stats && settings.queue_line) {
      if constexpr (requires { x.subsumed_count(); }) cells.store_progress.linked = x.subsumed_count();
      graph::print_store_progress_line(*settings.error, cells.store_progress, r.states, settings.inclusion);
    }
    if (!x.expand(s, r.outcome)) return head;
    if constexpr (requires { x.look_ahead(head); }) {
      if (head < g.slot_count()) x.look_ahead(head);
    }
    const State parent = settings.parents ? s : g.none();
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      if (x.limit_reached(r.states)) {
        // The drain: every queued state gets its unexplored edges.
        while (head < g.slot_count()) {
          const State q = head++;
          if (skipped(x, q)) continue;
          if (!expand_unfired(x, q, r.outcome)) return head;
        }
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return head;
      }
      State target = g.none();
      switch (x.fire(s, i, parent, target, r.outcome)) {
        case Fired::old_state: ++r.transitions; break;
        case Fired::new_state:
          ++r.states;
          ++r.transitions;
          break;
        case Fired::witness:
          ++r.states;
          ++r.transitions;
          return head;
        case Fired::not_firable: break;
        case Fired::stopped: return head;
      }
    }
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
  return head;
}

// Depth-first without components: the path is kept in the parent links,
// the resume points in the cursors.
template <class X>
void plain_depth_first_loop(X& x, const SearchSettings& settings, SearchCells& cells, ExplorationResult& r) {
  using State = typename X::State;
  auto& g = x.graph();
  const State s0 = x.start(r.outcome);
  if (!g.is_state(s0)) return;
  x.start_clock();
  g.set_cursor(s0, 0);
  if (!x.expand(s0, r.outcome)) return;
  r.root = s0;
  r.states = 1;
  r.transitions = 0;
  State s = s0;
  std::size_t i = 0;
  for (;;) {
    if (i < g.edge_count(s)) {
      if (settings.stats) {
        graph::print_progress_line(*settings.error, cells.progress, r.states, r.transitions);
      }
      if (x.limit_reached(r.states)) {
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      State w = g.none();
      switch (x.fire(s, i, s, w, r.outcome)) {
        case Fired::old_state:
          ++r.transitions;
          ++i;
          break;
        case Fired::not_firable: ++i; break;
        case Fired::new_state:
          ++r.states;
          ++r.transitions;
          g.set_cursor(s, static_cast<std::int32_t>(i + 1));
          g.set_cursor(w, 0);
          if (!x.expand(w, r.outcome)) return;
          s = w;
          i = 0;
          break;
        case Fired::witness:
          ++r.states;
          ++r.transitions;
          return;
        case Fired::stopped: return;
      }
      continue;
    }
    const State p = g.link(s);
    if (!g.is_state(p)) break;
    // A finished state is no longer an ancestor of what follows.
    g.set_link(s, g.none());
    s = p;
    i = static_cast<std::size_t>(g.cursor(p));
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
}

// Depth-first with the components numbered as they complete, from the
// counter on. Cursors hold the low links (a new state's cursor is its
// index); the states of unfinished components wait on a stack threaded
// through their links.
template <class X>
void component_depth_first_loop(X& x, const SearchSettings& settings, SearchCells& cells,
                                ExplorationResult& r) {
  using State = typename X::State;
  auto& g = x.graph();
  const State s0 = start(x, r);
  if (!g.is_state(s0)) return;
  struct Frame {
    std::int32_t edge;  // -1 before the state is expanded
    State state;
  };
  std::vector<Frame> calls;
  State top = g.none();
  Frame f{-1, s0};
  for (;;) {
    const State e = f.state;
    std::size_t i = 0;
    if (f.edge == -1) {
      if (!x.expand(e, r.outcome)) return;
      g.set_link(e, top);
      top = e;
    } else {
      const State w = g.edge_target(e, static_cast<std::size_t>(f.edge));
      g.set_cursor(e, std::min(g.cursor(e), g.cursor(w)));
      i = static_cast<std::size_t>(f.edge) + 1;
    }
    bool descended = false;
    while (i < g.edge_count(e)) {
      if (settings.stats) {
        graph::print_progress_line(*settings.error, cells.progress, r.states, r.transitions);
      }
      if (x.limit_reached(r.states)) {
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      State w = g.none();
      const Fired fired = x.fire(e, i, e, w, r.outcome);
      if (fired == Fired::stopped) return;
      if (fired == Fired::not_firable) {
        ++i;
        continue;
      }
      ++r.transitions;
      if (fired == Fired::old_state) {
        if (g.component(w) < 0) g.set_cursor(e, std::min(g.cursor(e), g.cursor(w)));
        ++i;
        continue;
      }
      ++r.states;
      if (fired == Fired::witness) return;
      calls.push_back(Frame{static_cast<std::int32_t>(i), e});
      f = Frame{-1, w};
      descended = true;
      break;
    }
    if (descended) continue;
    if (g.cursor(e) == static_cast<std::int32_t>(g.index(e))) {
      cells.component_counter =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(cells.component_counter) + 1u);
      g.set_component(e, cells.component_counter);
      while (g.is_state(top) &&
             static_cast<std::int32_t>(g.index(top)) >= static_cast<std::int32_t>(g.index(e))) {
        const State below = g.link(top);
        g.set_link(top, g.none());
        g.set_component(top, cells.component_counter);
        top = below;
      }
    }
    if (calls.empty()) break;
    f = calls.back();
    calls.pop_back();
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
}

template <class X, class Loop>
void guarded(X& x, const SearchSettings& settings, ExplorationResult& r, Loop&& loop) {
  bool out_of_memory = false;
  try {
    loop();
  } catch (const CountOverflow& overflow) {
    // A sum of counts that left the int32 range before the successor's own
    // check saw it: the same end as that check gives.
    r.outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(overflow.place)};
  } catch (const std::bad_alloc&) {
    r.outcome = ExplorationOutcome{OutcomeKind::other};
    out_of_memory = true;
  } catch (...) {
    r.outcome = ExplorationOutcome{OutcomeKind::other};
  }
  finish(x, settings, r);
  // The report tells that the construction failed; the error stream why.
  if (out_of_memory && settings.error != nullptr) {
    *settings.error << out_of_memory_message(Activity::exploring) << '\n';
    settings.error->flush();
  }
}

}  // namespace detail

template <Explorer X>
ExplorationResult breadth_first_search(X& x, const SearchSettings& settings, SearchCells& cells) {
  ExplorationResult r;
  detail::guarded(x, settings, r, [&] {
    const typename X::State head = detail::breadth_first_loop(x, settings, cells, r);
    if (!settings.parents) {
      auto& g = x.graph();
      for (typename X::State q = head; q + 1 < g.slot_count(); ++q) g.set_link(q, q + 1);
    }
  });
  return r;
}

// With components, every state's component is numbered when the search
// completes (a stopped search leaves the unfinished ones unnumbered).
template <Explorer X>
ExplorationResult depth_first_search(X& x, const SearchSettings& settings, SearchCells& cells,
                                     bool components) {
  ExplorationResult r;
  detail::guarded(x, settings, r, [&] {
    if (components) {
      detail::component_depth_first_loop(x, settings, cells, r);
    } else {
      detail::plain_depth_first_loop(x, settings, cells, r);
    }
  });
  return r;
}

}  // namespace vesk::search
