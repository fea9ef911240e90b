#include "explore/coverability/coverability_graph.hpp"

#include <algorithm>

#include "explore/marking/expansion.hpp"
#include "explore/search/search.hpp"
#include "graph/components.hpp"

namespace vesk::coverability {

namespace {

using marking::MarkingGraph;
using marking::MarkingLayout;
using marking::no_state;
using marking::StateIndex;

bool is_omega(std::int32_t c) { return c == omega_count; }

// How the stored state a relates to the dense successor s.
Coverage dense_coverage(const MarkingGraph& g, StateIndex a, std::span<const std::int32_t> s) {
  bool greater = false;
  for (std::uint32_t p = 0; p < s.size(); ++p) {
    const std::int32_t x = g.marked_count(a, p);
    const std::int32_t y = s[p];
    if (x == y) continue;
    if (is_omega(x)) return Coverage::not_covered;
    if (!is_omega(y) && x > y) return Coverage::not_covered;
    greater = true;
  }
  return greater ? Coverage::strictly_covered : Coverage::equal;
}

void accelerate(const MarkingGraph& g, StateIndex a, std::int32_t threshold, std::span<std::int32_t> s) {
  for (std::uint32_t p = 0; p < s.size(); ++p) {
    const std::int32_t y = s[p];
    if (y == 0 || is_omega(y)) continue;
    const std::int32_t x = g.marked_count(a, p);
    if (is_omega(x) || x >= y) continue;
    // x < y: the place grew. Under -Cm n only a covered count of at least n
    // (and never an empty place) turns it into omega.
    if (threshold == 0 || (x != 0 && x >= threshold)) s[p] = omega_count;
  }
}

}  // namespace

marking::InsertResult lookup_and_step(marking::MarkingStore& store, const marking::ExplorationNet& net,
                                      std::span<const std::int32_t> marking, std::uint32_t t,
                                      StateIndex start, CoverabilityCells& cells,
                                      CoverabilityScratch& scratch) {
  MarkingGraph& g = store.graph();
  std::vector<std::int32_t>& d = scratch.dense;
  d.assign(marking.begin(), marking.end());
  for (const MarkingCell& c : net.effect(t)) {
    const auto p = static_cast<std::size_t>(c.place);
    if (is_omega(d[p])) continue;
    if (!add_count_bounded(d[p], c.count, largest_count, d[p])) {
      scratch.overflow_place = static_cast<std::uint32_t>(c.place);
      return {};
    }
  }
  for (StateIndex a = start; a != no_state; a = g.link(a)) {
    switch (dense_coverage(g, a, d)) {
      case Coverage::equal: return {marking::InsertKind::old_state, a, no_state};
      case Coverage::strictly_covered:
        cells.bounded = false;
        accelerate(g, a, cells.threshold, d);
        break;
      case Coverage::not_covered: break;
    }
  }
  std::uint32_t bits = g.layout().lane_bits();
  for (const std::int32_t c : d) bits = std::max(bits, MarkingLayout::bits_for(c));
  if (bits > g.layout().lane_bits()) g.widen(bits);
  const MarkingLayout& layout = g.layout();
  scratch.words.assign(layout.words(), 0);
  for (std::uint32_t p = 0; p < d.size(); ++p) {
    if (d[p] != 0) layout.set(scratch.words.data(), p, d[p]);
  }
  return store.insert_marking(scratch.words.data(), start, nullptr);
}

namespace {

// The coverability instance of the breadth-first search. Every state's link
// keeps its parent: the step compares a successor with the states on the
// path back to the initial state.
class CoverabilityExplorer {
 public:
  using State = StateIndex;

  CoverabilityExplorer(const marking::ExplorationNet& net, const marking::ExplorationSettings& settings,
                       CoverabilityCells& ccells, marking::ExplorationCells& cells,
                       marking::MarkingStore& store)
      : net_(net), settings_(settings), ccells_(ccells), cells_(cells), store_(store), g_(store.graph()) {
    rule_.form = marking::ExpansionForm::coverability;
    dense_.assign(net.place_count(), 0);
  }

  MarkingGraph& graph() { return g_; }

  StateIndex start(ExplorationOutcome& outcome) {
    const SparseMarking& m0 = net_.initial_marking();
    if (settings_.marking_bound >= 1) {
      for (const MarkingCell& c : m0) {
        if (c.count > settings_.marking_bound) {
          outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return no_state;
        }
      }
    }
    std::uint32_t bits = g_.layout().lane_bits();
    for (const MarkingCell& c : m0) bits = std::max(bits, MarkingLayout::bits_for(c.count));
    g_.widen(bits);
    std::vector<std::uint32_t> words(g_.layout().words(), 0);
    for (const MarkingCell& c : m0)
      g_.layout().set(words.data(), static_cast<std::uint32_t>(c.place), c.count);
    const marking::InsertResult first = store_.insert_marking(words.data(), no_state, nullptr);
    if (first.kind != marking::InsertKind::new_state) {
      outcome = {OutcomeKind::other};
      return no_state;
    }
    return first.state;
  }

  void start_clock() { time_ = start_time_limit(settings_.time_limit); }

  bool limit_reached(std::int32_t states) {
    if (cells_.count_limit_reached) return true;
    if (settings_.state_limit > 0 && states >= settings_.state_limit) {
      cells_.count_limit_reached = true;
      return true;
    }
    return time_limit_expired(time_);
  }

  bool expand(StateIndex s, ExplorationOutcome&) {
    load(s);
    expand_marking(net_, rule_, dense_, fired_, scratch_);
    g_.expand_state(s, fired_);
    return true;
  }

  search::Fired fire(StateIndex s, std::size_t i, StateIndex parent, StateIndex& target,
                     ExplorationOutcome& outcome) {
    load(s);
    const auto t = static_cast<std::uint32_t>(g_.edge_label(s, i));
    const marking::InsertResult a = lookup_and_step(store_, net_, dense_, t, parent, ccells_, step_scratch_);
    if (a.kind == marking::InsertKind::unset) {
      outcome = {OutcomeKind::pbound_overflow, step_scratch_.overflow_place};
      return search::Fired::stopped;
    }
    g_.set_edge_target(s, i, a.state);
    target = a.state;
    return a.kind == marking::InsertKind::new_state ? search::Fired::new_state : search::Fired::old_state;
  }

  void finish(search::ExplorationResult& r) {
    if (r.outcome.is_completed() && settings_.liveness) {
      graph::number_components(g_, r.root, cells_.component_counter);
    }
  }

 private:
  void load(StateIndex s) {
    if (loaded_ == s) return;
    for (std::uint32_t p = 0; p < net_.place_count(); ++p) dense_[p] = g_.marked_count(s, p);
    loaded_ = s;
  }

  const marking::ExplorationNet& net_;
  const marking::ExplorationSettings& settings_;
  CoverabilityCells& ccells_;
  marking::ExplorationCells& cells_;
  marking::MarkingStore& store_;
  MarkingGraph& g_;
  marking::ExpansionRule rule_;
  TimeLimitContext time_;
  std::vector<std::int32_t> dense_;
  StateIndex loaded_ = no_state;
  std::vector<std::int32_t> fired_;
  std::vector<std::int32_t> scratch_;
  CoverabilityScratch step_scratch_;
};

}  // namespace

CoverabilityResult build_coverability_graph(const marking::ExplorationNet& net,
                                            const marking::ExplorationSettings& settings,
                                            std::int32_t threshold, marking::ExplorationCells& cells,
                                            marking::MarkingStore& store) {
  CoverabilityResult result;
  if (!settings.explore) {
    result.exploration.outcome = {OutcomeKind::no_reach};
    return result;
  }
  CoverabilityCells ccells{threshold, true};
  CoverabilityExplorer x(net, settings, ccells, cells, store);
  search::SearchSettings s;
  s.error = cells.error_stream;
  s.stats = settings.stats;
  s.inclusion = settings.class_inclusion;
  s.parents = true;
  search::SearchCells search_cells{cells.progress, cells.store_progress, cells.component_counter};
  result.exploration = search::breadth_first_search(x, s, search_cells);
  result.bounded = ccells.bounded;
  return result;
}

}  // namespace vesk::coverability
