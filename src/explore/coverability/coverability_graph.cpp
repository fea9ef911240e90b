#include "explore/coverability/coverability_graph.hpp"

#include <algorithm>

#include "graph/progress.hpp"
#include "explore/marking/expansion.hpp"
#include "explore/marking/graph_passes.hpp"

namespace vesk::coverability {

namespace {

using marking::MarkingGraph;
using marking::MarkingLayout;
using marking::StateIndex;
using marking::no_state;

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
    if (!is_omega(d[p])) {
      d[p] = static_cast<std::int32_t>(static_cast<std::uint32_t>(d[p]) + static_cast<std::uint32_t>(c.count));
    }
  }
  for (StateIndex a = start; a != no_state; a = g.link(a)) {
    switch (dense_coverage(g, a, d)) {
      case Coverage::equal:
        return {marking::InsertKind::old_state, a, no_state};
      case Coverage::strictly_covered:
        cells.bounded = false;
        accelerate(g, a, cells.threshold, d);
        break;
      case Coverage::not_covered:
        break;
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

// Start, loop and frontier of the breadth-first construction. States are
// taken in creation order; each state's link keeps its parent.
void explore(const marking::ExplorationNet& net, const marking::ExplorationSettings& settings,
             CoverabilityCells& ccells, marking::ExplorationCells& cells, marking::MarkingStore& store,
             marking::ExplorationResult& r) {
  MarkingGraph& g = store.graph();
  const SparseMarking& m0 = net.initial_marking();
  if (settings.marking_bound >= 1) {
    for (const MarkingCell& c : m0) {
      if (c.count > settings.marking_bound) {
        r.outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
        return;
      }
    }
  }
  std::uint32_t bits = g.layout().lane_bits();
  for (const MarkingCell& c : m0) bits = std::max(bits, MarkingLayout::bits_for(c.count));
  g.widen(bits);
  std::vector<std::uint32_t> words(g.layout().words(), 0);
  for (const MarkingCell& c : m0) g.layout().set(words.data(), static_cast<std::uint32_t>(c.place), c.count);
  const marking::InsertResult first = store.insert_marking(words.data(), no_state, nullptr);
  if (first.kind != marking::InsertKind::new_state) {
    r.outcome = {OutcomeKind::other};
    return;
  }
  r.root = first.state;
  const TimeLimitContext time = start_time_limit(settings.time_limit);
  r.states = 1;
  r.transitions = 0;

  marking::ExpansionRule rule;
  rule.form = marking::ExpansionForm::coverability;
  std::vector<std::int32_t> dense(net.place_count(), 0);
  std::vector<std::int32_t> fired;
  std::vector<std::int32_t> scratch;
  CoverabilityScratch step_scratch;
  auto load = [&](StateIndex s) {
    for (std::uint32_t p = 0; p < net.place_count(); ++p) dense[p] = g.marked_count(s, p);
  };
  auto expand = [&](StateIndex s) {
    load(s);
    expand_marking(net, rule, dense, fired, scratch);
    g.expand_state(s, fired);
  };
  auto limit_reached = [&] {
    if (cells.count_limit_reached) return true;
    if (settings.state_limit > 0 && r.states >= settings.state_limit) {
      cells.count_limit_reached = true;
      return true;
    }
    return time_limit_expired(time);
  };

  for (StateIndex head = r.root; head < g.slot_count();) {
    const StateIndex s = head++;
    if (settings.stats) {
      graph::print_store_progress_line(*cells.error_stream, cells.store_progress, r.states,
                                        settings.class_inclusion);
    }
    expand(s);
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      if (limit_reached()) {
        while (head < g.slot_count()) expand(head++);
        r.outcome = {OutcomeKind::limit};
        return;
      }
      const auto t = static_cast<std::uint32_t>(g.edge_label(s, i));
      const marking::InsertResult a = lookup_and_step(store, net, dense, t, s, ccells, step_scratch);
      g.set_edge_target(s, i, a.state);
      ++r.transitions;
      if (a.kind == marking::InsertKind::new_state) ++r.states;
    }
  }
  r.outcome = {OutcomeKind::completed};
}

}  // namespace

CoverabilityResult build_coverability_graph(const marking::ExplorationNet& net,
                                            const marking::ExplorationSettings& settings,
                                            std::int32_t threshold, marking::ExplorationCells& cells,
                                            marking::MarkingStore& store) {
  CoverabilityResult result;
  marking::ExplorationResult& r = result.exploration;
  if (!settings.explore) {
    r.outcome = {OutcomeKind::no_reach};
    return result;
  }
  CoverabilityCells ccells{threshold, true};
  try {
    explore(net, settings, ccells, cells, store, r);
  } catch (...) {
    r.outcome = {OutcomeKind::other};
  }
  result.bounded = ccells.bounded;
  MarkingGraph& g = store.graph();
  if (r.outcome.is_completed() && settings.liveness) {
    marking::number_graph_components(g, r.root, cells.component_counter);
  }
  if (settings.stats) graph::erase_progress_line(*cells.error_stream);
  return result;
}

}  // namespace vesk::coverability
