#pragma once
// The breadth-first and depth-first explorers of every class construction.
// A construction plugs in through a small interface:
//
//   ClassGraph& graph();  Store& store();
//   bool initial_class(ClassInsertResult& r, ExplorationOutcome& outcome)
//       stores the initial class; false (outcome set) when a check fails;
//   ClassStep successor(ClassIndex c, std::int32_t t, ClassIndex parent,
//                       ClassInsertResult& r, ExplorationOutcome& outcome)
//       fires t from class c and inserts the successor with the given parent.
//
// No failure of a construction escapes an explorer: it becomes the outcome
// and the graph built so far is kept.
#include <cstdint>
#include <ostream>

#include "graph/progress.hpp"
#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_passes.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/marking/builders.hpp"
#include "graph/graph_components.hpp"
#include "graph/stored_graph_walk.hpp"
#include "net/failures.hpp"
#include "graph/exploration_outcome.hpp"

namespace vesk::classes {

enum class ClassStep : std::uint8_t { inserted, not_firable, failed };

using marking::ExplorationCells;
using marking::ExplorationResult;
using marking::ExplorationSettings;

namespace explorer_detail {

// Applies one successor's answer to the entry at `position`; false when the
// exploration ends (a witness or a failure, the outcome set).
inline bool record_successor(ClassGraph& g, ClassStep step, const ClassInsertResult& r,
                             std::uint64_t position, ExplorationResult& result) {
  switch (step) {
    case ClassStep::not_firable: g.set_target_at(position, not_firable_target); return true;
    case ClassStep::failed: return false;
    case ClassStep::inserted: break;
  }
  g.set_target_at(position, r.state);
  ++result.transitions;
  if (r.kind == ClassInsertKind::existing) return true;
  ++result.states;
  if (r.kind == ClassInsertKind::witness) {
    result.outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, r.state, r.covered};
    return false;
  }
  return true;
}

inline bool limit_reached(const ExplorationSettings& settings, ExplorationCells& cells,
                          const TimeLimitContext& time, std::int32_t classes) {
  if (cells.count_limit_reached) return true;
  if (settings.state_limit > 0 && classes >= settings.state_limit) {
    cells.count_limit_reached = true;
    return true;
  }
  return time_limit_expired(time);
}

// Stores the initial class; false when the run ends at its start.
template <class X>
bool start(X& x, ExplorationResult& result) {
  ClassInsertResult r;
  if (!x.initial_class(r, result.outcome)) return false;
  if (r.kind != ClassInsertKind::added) {
    result.outcome = ExplorationOutcome{OutcomeKind::other};
    return false;
  }
  result.root = r.state;
  return true;
}

template <class X>
void run_guarded(X& x, const ExplorationSettings& settings, ExplorationCells& cells,
                 ExplorationResult& result, void (*search)(X&, const ExplorationSettings&,
                                                           ExplorationCells&, ExplorationResult&)) {
  try {
    search(x, settings, cells, result);
  } catch (const BoundOverflow&) {
    throw;
  } catch (const Bye&) {
    throw;
  } catch (...) {
    result.outcome = ExplorationOutcome{OutcomeKind::other};
  }
}

template <class X>
void search_breadth_first(X& x, const ExplorationSettings& settings, ExplorationCells& cells,
                          ExplorationResult& result) {
  ClassGraph& g = x.graph();
  if (!start(x, result)) return;
  const TimeLimitContext time = start_time_limit(settings.time_limit);
  result.states = 1;
  result.transitions = 0;
  // Classes are queued in creation order, so the queue is the range of
  // classes not yet taken; the parent handed on is the class being expanded
  // only when the stopping test walks parent chains.
  const bool parents = settings.stopping_test != 0;
  ClassIndex head = result.root;
  while (head < g.slot_count()) {
    const ClassIndex c = head++;
    if (g.status(c) == ClassStatus::subsumed) continue;
    if (settings.stats) {
      cells.store_progress.linked = x.store().subsumed_counter();
      graph::print_store_progress_line(*cells.error_stream, cells.store_progress, result.states,
                                        settings.class_inclusion);
    }
    const std::uint64_t first = g.expand_class(c);
    const MarkingNode node = g.marking_node(c);
    const std::size_t n = g.labels_of(node).size();
    for (std::size_t i = 0; i < n; ++i) {
      if (limit_reached(settings, cells, time, result.states)) {
        // The frontier: every queued class gets its unexplored entries.
        while (head < g.slot_count()) {
          const ClassIndex q = head++;
          if (g.status(q) != ClassStatus::subsumed) g.expand_class(q);
        }
        result.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      ClassInsertResult r;
      const std::int32_t t = g.labels_of(node)[i];
      const ClassStep step = x.successor(c, t, parents ? c : no_class, r, result.outcome);
      if (!record_successor(g, step, r, first + i, result)) return;
    }
  }
  result.outcome = ExplorationOutcome{OutcomeKind::completed};
}

// Depth-first without components (liveness off): the path is kept in the
// parent links, the resume points in the cursors.
template <class X>
void search_plain_depth_first(X& x, const ExplorationSettings& settings, ExplorationCells& cells,
                              ExplorationResult& result) {
  ClassGraph& g = x.graph();
  if (!start(x, result)) return;
  const TimeLimitContext time = start_time_limit(settings.time_limit);
  result.states = 1;
  result.transitions = 0;
  ClassIndex v = result.root;
  g.set_cursor(v, 0);
  std::uint64_t first = g.expand_class(v);
  std::size_t p = 0;
  for (;;) {
    const std::size_t n = g.labels_of(g.marking_node(v)).size();
    if (p < n) {
      if (settings.stats) {
        graph::print_progress_line(*cells.error_stream, cells.progress, result.states,
                                    result.transitions);
      }
      if (limit_reached(settings, cells, time, result.states)) {
        result.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      ClassInsertResult r;
      const std::int32_t t = g.labels_of(g.marking_node(v))[p];
      const ClassStep step = x.successor(v, t, v, r, result.outcome);
      if (!record_successor(g, step, r, first + p, result)) return;
      if (step == ClassStep::inserted && r.kind == ClassInsertKind::added) {
        g.set_cursor(v, static_cast<std::int32_t>(p + 1));
        v = r.state;
        g.set_cursor(v, 0);
        first = g.expand_class(v);
        p = 0;
      } else {
        ++p;
      }
      continue;
    }
    const ClassIndex parent = g.link(v);
    if (parent == no_class) break;
    // A finished class is no longer an ancestor of what follows.
    g.set_link(v, no_class);
    v = parent;
    p = static_cast<std::size_t>(g.cursor(v));
    first = g.edge_position(v);
  }
  result.outcome = ExplorationOutcome{OutcomeKind::completed};
}

// Depth-first with Tarjan's algorithm on explicit frames (liveness on): the
// pending classes are chained through their links, low links live in the
// cursors.
template <class X>
void search_component_depth_first(X& x, const ExplorationSettings& settings,
                                  ExplorationCells& cells, ExplorationResult& result) {
  ClassGraph& g = x.graph();
  if (!start(x, result)) return;
  const TimeLimitContext time = start_time_limit(settings.time_limit);
  result.states = 1;
  result.transitions = 0;
  struct Frame {
    std::int32_t position;
    ClassIndex entry;
  };
  std::vector<Frame> frames{Frame{-1, result.root}};
  ClassIndex top = no_class;
  while (!frames.empty()) {
    Frame f = frames.back();
    const ClassIndex v = f.entry;
    std::size_t p = 0;
    if (f.position < 0) {
      g.expand_class(v);
      g.set_link(v, top);
      top = v;
    } else {
      const ClassIndex child = g.edge_target(v, static_cast<std::size_t>(f.position));
      g.set_cursor(v, std::min(g.cursor(v), g.cursor(child)));
      p = static_cast<std::size_t>(f.position) + 1;
    }
    const std::uint64_t first = g.edge_position(v);
    const MarkingNode node = g.marking_node(v);
    bool descended = false;
    while (p < g.labels_of(node).size()) {
      if (settings.stats) {
        graph::print_progress_line(*cells.error_stream, cells.progress, result.states,
                                    result.transitions);
      }
      if (limit_reached(settings, cells, time, result.states)) {
        result.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      ClassInsertResult r;
      const ClassStep step = x.successor(v, g.labels_of(node)[p], v, r, result.outcome);
      if (!record_successor(g, step, r, first + p, result)) return;
      if (step == ClassStep::inserted && r.kind == ClassInsertKind::added) {
        frames.back().position = static_cast<std::int32_t>(p);
        frames.push_back(Frame{-1, r.state});
        descended = true;
        break;
      }
      if (step == ClassStep::inserted && g.component(r.state) < 0) {
        g.set_cursor(v, std::min(g.cursor(v), g.cursor(r.state)));
      }
      ++p;
    }
    if (descended) continue;
    if (g.cursor(v) == g.number(v)) {
      cells.component_counter =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(cells.component_counter) + 1u);
      g.set_component(v, cells.component_counter);
      while (top != no_class && g.number(top) >= g.number(v)) {
        const ClassIndex below = g.link(top);
        g.set_link(top, no_class);
        g.set_component(top, cells.component_counter);
        top = below;
      }
    }
    frames.pop_back();
  }
  result.outcome = ExplorationOutcome{OutcomeKind::completed};
}

}  // namespace explorer_detail

template <class X>
ExplorationResult explore_class_graph_bfs(X& x, const ExplorationSettings& settings,
                                          ExplorationCells& cells) {
  ExplorationResult result;
  if (!settings.explore) {
    result.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return result;
  }
  explorer_detail::run_guarded(x, settings, cells, result, &explorer_detail::search_breadth_first<X>);
  ClassGraph& g = x.graph();
  const bool compact = result.root != no_class && settings.class_inclusion && x.store().changed();
  if (compact) {
    result.root = renumber_classes(g, result.root, result.states, result.transitions,
                                   cells.initial_state_number);
  }
  if (result.outcome.is_completed() && settings.liveness && !settings.mode_u) {
    graph::number_graph_components(g, result.root, cells.component_counter);
    if (compact) {
      graph::emit_stored_graph(g, result.root, graph::WalkOrder::breadth_first, graph::NumberStates<ClassGraph>{&g});
    }
  }
  if (settings.stats) graph::erase_progress_line(*cells.error_stream);
  return result;
}

template <class X>
ExplorationResult explore_class_graph_dfs(X& x, const ExplorationSettings& settings,
                                          ExplorationCells& cells) {
  ExplorationResult result;
  if (!settings.explore) {
    result.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return result;
  }
  if (settings.liveness) {
    explorer_detail::run_guarded(x, settings, cells, result,
                                 &explorer_detail::search_component_depth_first<X>);
  } else {
    explorer_detail::run_guarded(x, settings, cells, result,
                                 &explorer_detail::search_plain_depth_first<X>);
  }
  if (settings.stats) graph::erase_progress_line(*cells.error_stream);
  return result;
}

}  // namespace vesk::classes
