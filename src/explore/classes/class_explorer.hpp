#pragma once
// The class explorers: the one breadth-first and depth-first search of every
// family, instantiated for a class construction. A construction plugs in
// through a small interface:
//
//   ClassGraph& graph();  Store& store();
//   bool initial_class(ClassInsertResult& r, ExplorationOutcome& outcome)
//       stores the initial class; false (outcome set) when a check fails;
//   ClassStep successor(ClassIndex c, std::int32_t t, ClassIndex parent,
//                       ClassInsertResult& r, ExplorationOutcome& outcome)
//       fires t from class c and inserts the successor with the given parent.
//
// No failure of a construction escapes an explorer, except an error already
// reported and a data module's answer outside its contract, which end the
// run. A time bound that leaves the 30 bits of its encoding is a failure of
// the construction: the report tells that it failed, the error stream why.
#include <cstdint>
#include <exception>
#include <ostream>

#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_passes.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/marking/builders.hpp"
#include "explore/search/search.hpp"
#include "graph/components.hpp"
#include "graph/exploration_outcome.hpp"
#include "graph/stored_graph_walk.hpp"
#include "modules/data_module.hpp"
#include "net/failures.hpp"

namespace vesk::classes {

enum class ClassStep : std::uint8_t { inserted, not_firable, failed };

using marking::ExplorationCells;
using marking::ExplorationResult;
using marking::ExplorationSettings;

// The explorer of the one search over a class construction.
template <class Construction>
class ClassExplorer {
 public:
  using State = ClassIndex;

  ClassExplorer(Construction& c, const ExplorationSettings& settings, ExplorationCells& cells)
      : c_(c), settings_(settings), cells_(cells) {}

  ClassGraph& graph() { return c_.graph(); }

  State start(ExplorationOutcome& outcome) {
    ClassInsertResult r;
    if (!guard(outcome, [&] { return c_.initial_class(r, outcome); })) return no_class;
    if (r.kind != ClassInsertKind::added) {
      outcome = ExplorationOutcome{OutcomeKind::other};
      return no_class;
    }
    return r.state;
  }
  void start_clock() { time_ = start_time_limit(settings_.time_limit); }
  bool limit_reached(std::int64_t classes) {
    return marking::exploration_limit_reached(settings_, cells_, time_, classes);
  }
  bool expand(State s, ExplorationOutcome&) {
    c_.graph().expand_class(s);
    return true;
  }
  bool skip(State s) { return c_.graph().status(s) == ClassStatus::subsumed; }
  std::int32_t subsumed_count() { return c_.store().subsumed_counter(); }

  search::Fired fire(State s, std::size_t i, State parent, State& target, ExplorationOutcome& outcome) {
    ClassGraph& g = c_.graph();
    ClassInsertResult r;
    ClassStep step = ClassStep::failed;
    // The entry is written through its position: inclusion may empty s's
    // entries (s subsumed by its own successor) while they are computed.
    const std::uint64_t position = g.edge_position(s) + i;
    const std::int32_t t = g.edge_label(s, i);
    if (!guard(outcome, [&] {
          step = c_.successor(s, t, parent, r, outcome);
          return true;
        })) {
      return search::Fired::stopped;
    }
    switch (step) {
      case ClassStep::not_firable:
        g.set_target_at(position, not_firable_target);
        return search::Fired::not_firable;
      case ClassStep::failed: return search::Fired::stopped;
      case ClassStep::inserted: break;
    }
    g.set_target_at(position, r.state);
    target = r.state;
    switch (r.kind) {
      case ClassInsertKind::existing: return search::Fired::old_state;
      case ClassInsertKind::added: return search::Fired::new_state;
      case ClassInsertKind::witness:
        outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, r.state, r.covered};
        return search::Fired::witness;
    }
    return search::Fired::stopped;
  }

  // Breadth-first: renumbering under inclusion and the components; the
  // depth-first search numbers its components itself and never includes.
  void finish(ExplorationResult& r) {
    if (settings_.depth_first) return;
    ClassGraph& g = c_.graph();
    const bool compact = g.is_state(r.root) && settings_.class_inclusion && c_.store().changed();
    if (compact) {
      r.root = renumber_classes(g, r.root, r.states, r.transitions, cells_.initial_state_number);
    }
    if (r.outcome.is_completed() && settings_.liveness && !settings_.refined) {
      graph::number_components(g, r.root, cells_.component_counter);
      if (compact) {
        graph::emit_stored_graph(g, r.root, graph::WalkOrder::breadth_first,
                                 graph::NumberStates<ClassGraph>{&g});
      }
    }
  }

  // A failure that must end the run rather than the exploration.
  void rethrow_fatal() const {
    if (fatal_) std::rethrow_exception(fatal_);
  }

  // After the search, once its progress line is erased.
  void report_failure() const {
    if (!bound_overflow_ || cells_.error_stream == nullptr) return;
    *cells_.error_stream << bound_overflow_message(Activity::exploring) << '\n';
    cells_.error_stream->flush();
  }

 private:
  template <class F>
  bool guard(ExplorationOutcome& outcome, F&& f) {
    try {
      return f();
    } catch (const BoundOverflow&) {
      outcome = ExplorationOutcome{OutcomeKind::other};
      bound_overflow_ = true;
    } catch (const Bye&) {
      fatal_ = std::current_exception();
    } catch (const DataModuleFailure&) {
      fatal_ = std::current_exception();
    }
    return false;
  }

  Construction& c_;
  const ExplorationSettings& settings_;
  ExplorationCells& cells_;
  TimeLimitContext time_;
  std::exception_ptr fatal_;
  bool bound_overflow_ = false;
};

template <class Construction>
ExplorationResult explore_class_graph(Construction& c, const ExplorationSettings& settings,
                                      ExplorationCells& cells) {
  ExplorationResult result;
  if (!settings.explore) {
    result.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return result;
  }
  ClassExplorer<Construction> x(c, settings, cells);
  search::SearchSettings s;
  s.error = cells.error_stream;
  s.stats = settings.stats;
  s.inclusion = settings.class_inclusion;
  s.parents = settings.stopping_test != 0;
  search::SearchCells sc{cells.progress, cells.store_progress, cells.component_counter};
  result = settings.depth_first ? search::depth_first_search(x, s, sc, settings.liveness)
                                : search::breadth_first_search(x, s, sc);
  x.report_failure();
  x.rethrow_fatal();
  return result;
}

}  // namespace vesk::classes
