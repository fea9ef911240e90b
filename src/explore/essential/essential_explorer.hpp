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
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "explore/essential/essential_graph.hpp"
#include "explore/essential/essential_steps.hpp"
#include "explore/essential/essential_store.hpp"
#include "explore/marking/builders.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/marking/place_invariant.hpp"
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
        moves_settings_(essential.moves),
        successor_settings_(essential.successor),
        settings_(settings),
        cells_(cells),
        graph_(graph),
        store_(store),
        workspace_(make_marking_workspace(static_cast<std::int32_t>(net.place_count()))),
        bounds_(net) {
    moves_settings_.bounds = &bounds_;
    if constexpr (data_states) {
      if (net.data_module == nullptr)
        throw InternalError("data states of a net without data, please report it");
      successor_settings_.module = net.data_module.get();
      graph_.payload().hold_data_states();
    } else {
      neighbours_ = classes::FiringNeighbours(net);
      successor_settings_.neighbours = &neighbours_;
    }
    if (settings.stopping_test > 0 && stopping_test_cannot_succeed(net)) store_.stopping_test_cannot_succeed();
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

  bool limit_reached(std::int64_t states) {
    return marking::exploration_limit_reached(settings_, cells_, time_, states);
  }

  // Breadth-first, the edges of s are fired right after this: the
  // successors whose untimed half is known are computed here, all at once,
  // so that their index slots load while the others are computed.
  bool expand(State s, ExplorationOutcome&) {
    const TimedView from = view(s);
    essential_moves(net_, from, moves_settings_, move_scratch_, moves_);
    graph_.expand_state(s, moves_);
    ahead_state_ = no_state;
    if (!store_.hashed()) return true;
    ahead_.clear();
    ahead_clocks_.clear();
    for (const Move& move : moves_) {
      std::size_t k = 0;
      const MarkingNode node = known_successor(s, from, move, successor_.clocks, k);
      Ahead a;
      if (node != no_marking) {
        a = Ahead{node, static_cast<std::uint32_t>(ahead_clocks_.size()),
                  static_cast<std::uint32_t>(successor_.clocks.size()),
                  store_.prefetch_state(node, successor_.clocks)};
        ahead_clocks_.insert(ahead_clocks_.end(), successor_.clocks.begin(), successor_.clocks.end());
      }
      ahead_.push_back(a);
    }
    ahead_state_ = s;
    return true;
  }

  search::Fired fire(State s, std::size_t i, State parent, State& target, ExplorationOutcome& outcome) {
    if (s == ahead_state_ && ahead_[i].node != no_marking) {
      if (i + 1 < ahead_.size() && ahead_[i + 1].node != no_marking) store_.prefetch_stored(ahead_[i + 1].hash);
      const Ahead& a = ahead_[i];
      EssentialCandidate c = candidate(a.node, std::span(ahead_clocks_).subspan(a.clocks, a.clock_count));
      c.hash = a.hash;
      c.hashed = true;
      return store(s, i, c, parent, target, outcome);
    }
    const Move move = graph_.edge_move(s, i);
    const TimedView from = view(s);
    // The fired position, when the marking remembers its firings.
    std::size_t k = no_position;
    const MarkingNode node = known_successor(s, from, move, successor_.clocks, k);
    if (node != no_marking) return store(s, i, candidate(node, successor_.clocks), parent, target, outcome);
    if (const auto place = essential_successor(net_, from, move, successor_settings_, workspace_, successor_)) {
      outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
      return search::Fired::stopped;
    }
    const EssentialCandidate c{successor_.marking, successor_.enabled, successor_.clocks, successor_.data};
    const search::Fired fired = store(s, i, c, parent, target, outcome);
    if (k != no_position && fired != search::Fired::witness) {
      graph_.payload().remember_firing(graph_.payload().marking_node(s), k, graph_.payload().marking_node(target),
                                       successor_.persistent_positions);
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
  // Every reachable marking has the same weighted token sum, so none
  // strictly covers another (the stopping test looks at markings alone,
  // whatever the data words). No room for the search: the test stays.
  static bool stopping_test_cannot_succeed(const Net& net) {
    try {
      return marking::has_positive_place_invariant(marking::make_exploration_net(net));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  static constexpr std::size_t no_position = static_cast<std::size_t>(-1);

  // The marking node of a move's successor when it is known without firing
  // (a delay, or a firing that the marking remembers), its clocks then in
  // `clocks`; else no_marking, and k the fired transition's position when
  // the marking remembers firings (no_position when it does not).
  MarkingNode known_successor(State s, const TimedView& from, const Move& move, std::vector<std::int32_t>& clocks,
                              std::size_t& k) const {
    const EssentialStates& states = graph_.payload();
    const MarkingNode m = states.marking_node(s);
    k = no_position;
    if (const auto d = delay_of(move)) {
      clocks_after_delay(bounds_, from, *d, clocks);
      return m;
    }
    if (!states.remembers_firings(m)) return no_marking;
    const TransitionIndex t = transition_of(move);
    const auto at = std::lower_bound(from.enabled.begin(), from.enabled.end(), t);
    if (at == from.enabled.end() || *at != t) {
      throw InternalError("fired transition not enabled in its state, please report it");
    }
    k = static_cast<std::size_t>(at - from.enabled.begin());
    const EssentialStates::Firing f = states.firing(m, k);
    if (f.successor == no_marking) return no_marking;
    clocks_after_firing(bounds_, from, states.enabled_of(f.successor), f.persistent, delay_before(move), clocks);
    return f.successor;
  }

  EssentialCandidate candidate(MarkingNode node, std::span<const std::int32_t> clocks) const {
    const EssentialStates& states = graph_.payload();
    return EssentialCandidate{states.marking_of(node), states.enabled_of(node), clocks, states.data_word_of(node),
                              node};
  }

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
  MoveSettings moves_settings_;
  SuccessorSettings successor_settings_;
  const ExplorationSettings& settings_;
  ExplorationCells& cells_;
  EssentialGraph<Move>& graph_;
  EssentialStore& store_;
  MarkingWorkspace workspace_;
  StaticBoundTable bounds_;
  classes::FiringNeighbours neighbours_;  // markings only
  TimeLimitContext time_;
  MoveScratch move_scratch_;
  std::vector<Move> moves_;
  SuccessorScratch successor_;
  State viewed_ = no_state;
  std::vector<std::int32_t> view_clocks_;
  // The successors computed when ahead_state_ was expanded, one per edge;
  // node no_marking for those left to fire.
  struct Ahead {
    MarkingNode node = no_marking;
    std::uint32_t clocks = 0;  // in ahead_clocks_
    std::uint32_t clock_count = 0;
    std::uint32_t hash = 0;
  };
  State ahead_state_ = no_state;
  std::vector<Ahead> ahead_;
  std::vector<std::int32_t> ahead_clocks_;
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
