#include "explore/steps/step_graph.hpp"

#include <algorithm>
#include <map>
#include <ostream>

#include "explore/search/search.hpp"
#include "explore/steps/step_view.hpp"
#include "graph/components.hpp"
#include "graph/progress.hpp"

namespace vesk::steps {

namespace {

// The covering-step instance of the searches. Its graph is the store seen
// through the step view; the -Vq stop rule and its own progress line run
// before each expanded state.
class StepExplorer {
 public:
  using State = EntryRef;

  StepExplorer(const StepNet& net, const persistent::TransitionComponents& components,
               const StepSettings& settings, StepGraph& g, bool breadth_first)
      : net_(net),
        components_(components),
        settings_(settings),
        scratch_(net.transition_count),
        rule_(settings.rule),
        g_(g),
        view_(g.store),
        breadth_first_(breadth_first) {
    if (rule_ == StepRule::Vq) {
      fired_.assign(net_.transition_count, 0);
      unseen_ = static_cast<std::int32_t>(net_.transition_count);
    }
  }

  StepGraphView& graph() { return view_; }

  // Stores the initial marking; none when the exploration ends before.
  EntryRef start(ExplorationOutcome& outcome) {
    if (settings_.marking_bound >= 1) {
      for (const MarkingCell& c : net_.initial) {
        if (c.count > settings_.marking_bound) {
          outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return no_entry;
        }
      }
    }
    const DataWord data = net_.data != nullptr ? net_.data->initial_data : 0;
    return g_.store.insert(net_.initial, no_entry, stopping(), data).entry;
  }

  void start_clock() { time_ = start_time_limit(settings_.time_limit); }

  bool limit_reached(std::int64_t states) {
    if (g_.count_limit_reached) return true;
    if (settings_.state_limit > 0 && states >= settings_.state_limit) {
      g_.count_limit_reached = true;
      return true;
    }
    return time_limit_expired(time_);
  }

  // Lists the steps of e into its edges; false (with the outcome set) when
  // the enabling limits end the exploration.
  bool expand(EntryRef e, ExplorationOutcome& outcome) {
    const EnablingOutcome o = net_.enabled(g_.store.marking(e), enabled_);
    if (o.status == EnablingStatus::multienabledness_overflow) {
      outcome = {OutcomeKind::mbound_overflow, static_cast<std::uint32_t>(o.transition)};
      return false;
    }
    if (o.status == EnablingStatus::too_few_enabled) {
      outcome = {OutcomeKind::fbound_underflow};
      return false;
    }
    if (net_.data != nullptr) net_.data->keep_admitted(enabled_, g_.store.data_word(e));
    if (rule_ == StepRule::Vq) note_fired();
    enabled_u_.assign(enabled_.begin(), enabled_.end());
    compute_covering_steps(settings_.observable, components_, enabled_u_, rule_, scratch_, steps_);
    g_.store.set_edges_from(e, steps_);
    return true;
  }

  // Fires edge i of e and records its target.
  search::Fired fire(EntryRef e, std::size_t i, EntryRef parent, EntryRef& target,
                     ExplorationOutcome& outcome) {
    const StepEdge edge = g_.store.edges(e)[i];
    const auto step = g_.store.step(edge);
    SparseMarkingView effect;
    if (step.size() == 1) {
      effect = net_.effect(step[0]);
    } else {
      sorted_.assign(step.begin(), step.end());
      std::sort(sorted_.begin(), sorted_.end());
      try {
        effect = effects_.effect(sorted_, net_.effect);
      } catch (const CountOverflow&) {
        outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(overflowing_place(e))};
        return search::Fired::stopped;
      }
    }
    if (const auto place =
            add_marking_delta_bounded(effect, g_.store.marking(e), settings_.marking_bound, successor_)) {
      outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
      return search::Fired::stopped;
    }
    // The actions run once the marking has passed the -b bound.
    const std::span<const std::uint32_t> ascending =
        step.size() == 1 ? step : std::span<const std::uint32_t>(sorted_);
    const DataWord data = net_.data != nullptr ? after_step(ascending, g_.store.data_word(e)) : 0;
    const InsertAnswer answer = g_.store.insert(successor_, parent, stopping(), data);
    g_.store.edges(e)[i].target = answer.entry;
    target = answer.entry;
    switch (answer.kind) {
      case InsertKind::existing: return search::Fired::old_state;
      case InsertKind::new_entry: return search::Fired::new_state;
      case InsertKind::witness:
        outcome = {OutcomeKind::unbounded, 0, answer.entry, answer.covered};
        return search::Fired::witness;
    }
    return search::Fired::stopped;
  }

  // -Vq: its own line, and the end once every transition has fired.
  bool before_expand(EntryRef, ExplorationOutcome& outcome) {
    if (rule_ != StepRule::Vq) return true;
    if (statistics()) unseen_line();
    if (unseen_ != 0) return true;
    outcome = {OutcomeKind::quasi_live};
    return false;
  }

  // Breadth-first, the components of a completed graph are numbered once
  // it is built (depth-first, the search numbers them).
  void finish(search::ExplorationResult& r) {
    if (breadth_first_ && settings_.liveness && r.outcome.is_completed()) {
      graph::number_components(view_, r.root, component_counter_);
    }
  }

  std::int32_t& component_counter() { return component_counter_; }
  std::uint64_t distinct_steps() const { return effects_.count(); }

 private:
  bool stopping() const { return settings_.stopping_test > 0; }

  // A step (in sorted_) whose summed effect leaves the int32 range: the
  // lowest place of its successor from e above the bound, the counts summed
  // in 64 bits. Stored counts are within the bound, so only changed places
  // can be above it.
  PlaceIndex overflowing_place(EntryRef e) const {
    std::map<PlaceIndex, std::int64_t> counts;
    for (const MarkingCell& c : g_.store.marking(e)) counts[c.place] += c.count;
    for (const std::uint32_t t : sorted_) {
      for (const MarkingCell& c : net_.effect(t)) counts[c.place] += c.count;
    }
    const TokenCount bound = successor_count_bound(settings_.marking_bound);
    for (const auto& [place, count] : counts) {
      if (count > bound) return place;
    }
    throw InternalError("step effect overflow without an overflowing place, please report it");
  }
  bool statistics() const { return settings_.statistics && settings_.error != nullptr; }

  // The word after a step (its transitions in ascending order): their
  // actions one after the other, each once per occurrence.
  DataWord after_step(std::span<const std::uint32_t> ascending, DataWord word) const {
    for (const std::uint32_t t : ascending) word = net_.data->after(t, word);
    return word;
  }

  void note_fired() {
    for (TransitionIndex t : enabled_) {
      if (fired_[static_cast<std::size_t>(t)] == 0) {
        fired_[static_cast<std::size_t>(t)] = 1;
        --unseen_;
      }
    }
  }

  // -Vq's own line: also written once every transition has been seen, and
  // 1000 stored states apart (the graph's counts are set only at the end).
  void unseen_line() {
    if (static_cast<std::int64_t>(g_.store.size()) < unseen_threshold_ && unseen_ != 0) return;
    *settings_.error << graph::erase_line << unseen_threshold_ << " states, " << unseen_ << " unseen";
    settings_.error->flush();
    unseen_threshold_ += 1000;
  }

  const StepNet& net_;
  const persistent::TransitionComponents& components_;
  const StepSettings& settings_;
  CoveringStepScratch scratch_;
  StepRule rule_;
  StepGraph& g_;
  StepGraphView view_;
  const bool breadth_first_;
  std::int32_t component_counter_ = -1;
  StepEffects effects_;
  TimeLimitContext time_;
  std::vector<TransitionIndex> enabled_;
  std::vector<std::uint32_t> enabled_u_;
  std::vector<std::uint32_t> sorted_;
  SparseMarking successor_;
  StepList steps_;
  std::vector<std::uint8_t> fired_;
  std::int32_t unseen_ = 0;
  std::int32_t unseen_threshold_ = 1000;  // the -stats progress threshold
};

}  // namespace

StepGraph build_covering_step_graph(const StepNet& net, const persistent::TransitionComponents& components,
                                    const StepSettings& settings) {
  StepGraph g(net.data != nullptr);
  if (!settings.explore) {
    g.outcome = {OutcomeKind::no_reach};
    return g;
  }
  const bool breadth = settings.rule == StepRule::Vq || !settings.depth_first;
  StepExplorer x(net, components, settings, g, breadth);
  search::SearchSettings s;
  s.error = settings.error;
  s.stats = settings.statistics && settings.error != nullptr;
  s.queue_line = settings.rule != StepRule::Vq;
  s.inclusion = settings.inclusion;
  s.parents = true;
  graph::ProgressCounters progress;
  graph::StoreProgressCounters store_progress;
  search::SearchCells cells{progress, store_progress, x.component_counter()};
  const search::ExplorationResult r = breadth ? search::breadth_first_search(x, s, cells)
                                              : search::depth_first_search(x, s, cells, settings.liveness);
  g.root = r.root;
  g.states = r.states;
  g.transitions = r.transitions;
  g.outcome = r.outcome;
  g.component_count = x.component_counter() + 1;
  g.distinct_steps = x.distinct_steps();
  return g;
}

}  // namespace vesk::steps
