#pragma once
// The essential state constructions (-D with EssentialMove, -F and -F1 with
// EssentialStep), of markings or of the data states of a net with a data
// module, as instances of the one breadth-first and depth-first search of
// every family. The explorer stores the initial state, gives each
// expanded state one edge per move, fires the moves and hands the store's
// answers to the search; the search owns the order, the counts, the -c and
// -t tests, the drain and the progress lines.
//
// No failure of the construction escapes: a -b overflow, the -m and -en
// limits of the initial state and the stopping test's witness become the
// outcome, anything else the outcome "other".
#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "explore/essential/essential_graph.hpp"
#include "explore/essential/essential_steps.hpp"
#include "explore/essential/essential_store.hpp"
#include "explore/marking/builders.hpp"
#include "explore/search/search.hpp"
#include "graph/components.hpp"
#include "graph/exploration_outcome.hpp"
#include "net/failures.hpp"
#include "net/marking.hpp"
#include "net/net.hpp"

namespace vesk::essential {

struct EssentialSettings {
  MoveSettings moves;
  SuccessorSettings successor;
  EnablingLimits limits;  // -m and -en, for the initial state
};

using marking::ExplorationCells;
using marking::ExplorationResult;
using marking::ExplorationSettings;

template <class Move, EssentialStateKind Kind = EssentialStateKind::marking>
class EssentialExplorer {
 public:
  using State = StateIndex;
  static constexpr bool data_states = Kind == EssentialStateKind::data;

  // A graph of data states must be empty, on a net with a data module.
  EssentialExplorer(const Net& net, const EssentialSettings& essential, const ExplorationSettings& settings,
                    ExplorationCells& cells, EssentialGraph<Move>& graph, EssentialStore& store)
      : net_(net),
        essential_(essential),
        successor_settings_(essential.successor),
        settings_(settings),
        cells_(cells),
        graph_(graph),
        store_(store),
        workspace_(make_marking_workspace(static_cast<std::int32_t>(net.place_count()))) {
    if constexpr (data_states) {
      if (net.data_module == nullptr)
        throw InternalError("data states of a net without data, please report it");
      successor_settings_.module = net.data_module.get();
      graph_.payload().hold_data_states();
    } else {
      neighbours_ = classes::FiringNeighbours(net);
      successor_settings_.neighbours = &neighbours_;
    }
  }

  EssentialGraph<Move>& graph() { return graph_; }

  // The initial marking (its -b test), the transitions it enables (the -m
  // and -en tests; then, for the initial data state, those whose guards
  // admit the module's initial word) with zero clocks.
  State start(ExplorationOutcome& outcome) {
    const SparseMarking& m0 = net_.initial_marking;
    if (essential_.successor.marking_bound >= 1) {
      for (const MarkingCell& c : m0) {
        if (c.count > essential_.successor.marking_bound) {
          outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return no_state;
        }
      }
    }
    std::vector<TransitionIndex> enabled;
    const EnablingOutcome e = list_enabled_transitions(net_, essential_.limits, workspace_, m0, enabled);
    switch (e.status) {
      case EnablingStatus::ok: break;
      case EnablingStatus::multienabledness_overflow:
        outcome = ExplorationOutcome{OutcomeKind::mbound_overflow, static_cast<std::uint32_t>(e.transition)};
        return no_state;
      case EnablingStatus::too_few_enabled:
        outcome = ExplorationOutcome{OutcomeKind::fbound_underflow};
        return no_state;
    }
    DataWord data = 0;
    if constexpr (data_states) {
      data = net_.data_module->initial_data;
      net_.data_module->keep_admitted(enabled, data);
    }
    const std::vector<std::int32_t> clocks(enabled.size(), 0);
    const InsertOutcome r =
        store_.insert_essential_state(EssentialCandidate{m0, enabled, clocks, data}, no_state);
    if (r.kind != InsertKind::new_state) {
      outcome = ExplorationOutcome{OutcomeKind::other};
      return no_state;
    }
    return r.state;
  }

  void start_clock() { time_ = start_time_limit(settings_.time_limit); }

  bool limit_reached(std::int32_t states) {
    return marking::exploration_limit_reached(settings_, cells_, time_, states);
  }

  bool expand(State s, ExplorationOutcome&) {
    essential_moves(net_, view(s), essential_.moves, move_scratch_, moves_);
    graph_.expand_state(s, moves_);
    return true;
  }

  search::Fired fire(State s, std::size_t i, State parent, State& target, ExplorationOutcome& outcome) {
    const Move move = graph_.edge_move(s, i);
    const TimedView from = view(s);
    EssentialCandidate c;
    // The firing to remember once its successor's marking node is known.
    MarkingNode remember_in = no_marking;
    std::size_t remember_at = 0;
    if (const auto d = delay_of(move)) {
      let_time_pass(net_, from, *d, successor_);
      c = EssentialCandidate{from.marking, from.enabled, successor_.clocks, from.data,
                             graph_.payload().marking_node(s)};
    } else {
      const TransitionIndex t = transition_of(move);
      const EssentialStates& states = graph_.payload();
      const MarkingNode m = states.marking_node(s);
      if (states.remembers_firings(m)) {
        const auto at = std::lower_bound(from.enabled.begin(), from.enabled.end(), t);
        if (at == from.enabled.end() || *at != t) {
          throw InternalError("fired transition not enabled in its state, please report it");
        }
        const auto k = static_cast<std::size_t>(at - from.enabled.begin());
        const EssentialStates::Firing f = states.firing(m, k);
        if (f.successor != no_marking) {
          const std::span<const TransitionIndex> enabled = states.enabled_of(f.successor);
          clocks_after_firing(net_, from, enabled, f.persistent, delay_before(move), successor_.clocks);
          c = EssentialCandidate{states.marking_of(f.successor), enabled, successor_.clocks, 0, f.successor};
          return store(s, i, c, parent, target, outcome);
        }
        remember_in = m;
        remember_at = k;
      }
      if (const auto place =
              essential_successor(net_, from, move, successor_settings_, workspace_, successor_)) {
        outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
        return search::Fired::stopped;
      }
      c = EssentialCandidate{successor_.marking, successor_.enabled, successor_.clocks, successor_.data};
    }
    const search::Fired fired = store(s, i, c, parent, target, outcome);
    if (remember_in != no_marking && fired != search::Fired::witness) {
      std::uint64_t persistent = 0;
      for (const std::int32_t j : successor_.persistent_positions) persistent |= std::uint64_t{1} << j;
      graph_.payload().remember_firing(remember_in, remember_at,
                                       {graph_.payload().marking_node(target), persistent});
    }
    return fired;
  }

  // After a completed breadth-first search the components, for the liveness
  // flags; the depth-first search numbers them itself.
  void finish(ExplorationResult& r) {
    if (settings_.depth_first || !r.outcome.is_completed() || !settings_.liveness) return;
    graph::number_components(graph_, r.root, cells_.component_counter);
  }

 private:
  // The clocks of one state are unpacked once for all its edges.
  TimedView view(State s) {
    if (s != viewed_) {
      graph_.payload().copy_clocks(s, view_clocks_);
      viewed_ = s;
    }
    return TimedView{view_clocks_, graph_.enabled(s), graph_.marking(s), s, graph_.data_word(s)};
  }

  // A -F delay step's units, none for a firing.
  static std::optional<std::int32_t> delay_of(const Move& move) {
    if constexpr (std::is_same_v<Move, EssentialStep>) {
      if (move < 0) return -move;
    }
    return std::nullopt;
  }
  static TransitionIndex transition_of(const Move& move) {
    if constexpr (std::is_same_v<Move, EssentialStep>) {
      return move;
    } else {
      return move.transition;
    }
  }
  // The units that pass before a firing.
  static std::int32_t delay_before(const Move& move) {
    if constexpr (std::is_same_v<Move, EssentialStep>) {
      return 0;
    } else {
      return move.delay;
    }
  }

  search::Fired store(State s, std::size_t i, const EssentialCandidate& c, State parent, State& target,
                      ExplorationOutcome& outcome) {
    const InsertOutcome r = store_.insert_essential_state(c, parent);
    graph_.set_edge_target(s, i, r.state);
    target = r.state;
    switch (r.kind) {
      case InsertKind::known_state: return search::Fired::old_state;
      case InsertKind::new_state: return search::Fired::new_state;
      case InsertKind::witness:
        outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, r.state, r.covered};
        return search::Fired::witness;
    }
    return search::Fired::stopped;
  }

  const Net& net_;
  const EssentialSettings& essential_;
  SuccessorSettings successor_settings_;
  const ExplorationSettings& settings_;
  ExplorationCells& cells_;
  EssentialGraph<Move>& graph_;
  EssentialStore& store_;
  MarkingWorkspace workspace_;
  classes::FiringNeighbours neighbours_;  // markings only
  TimeLimitContext time_;
  MoveScratch move_scratch_;
  std::vector<Move> moves_;
  SuccessorScratch successor_;
  State viewed_ = no_state;
  std::vector<std::int32_t> view_clocks_;
};

// Explores breadth-first, or depth-first under -df (numbering the
// components on the way unless -g); -p explores nothing.
template <class Move, EssentialStateKind Kind = EssentialStateKind::marking>
ExplorationResult explore_essential_graph(const Net& net, const EssentialSettings& essential,
                                          const ExplorationSettings& settings, ExplorationCells& cells,
                                          EssentialGraph<Move>& graph, EssentialStore& store) {
  if (!settings.explore) {
    ExplorationResult r;
    r.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return r;
  }
  EssentialExplorer<Move, Kind> x(net, essential, settings, cells, graph, store);
  search::SearchSettings s;
  s.error = cells.error_stream;
  s.stats = settings.stats;
  s.inclusion = settings.class_inclusion;
  s.parents = settings.stopping_test != 0;
  search::SearchCells sc{cells.progress, cells.store_progress, cells.component_counter};
  return settings.depth_first ? search::depth_first_search(x, s, sc, settings.liveness)
                              : search::breadth_first_search(x, s, sc);
}

}  // namespace vesk::essential
