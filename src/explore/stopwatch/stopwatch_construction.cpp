/*
 * Builds the initial stopwatch class and the successors of a stored class for the class explorers,
 * by preparing integer lists for the polyhedra library and storing the polyhedron it hands back. A
 * firing goes from the source class's marking, transitions and handle through the sparse firing,
 * the bound check and the firability tests to the library rule, and then to the insert that both
 * entry points share. The workspace, firing result and list buffers are members overwritten by
 * each call, so a construction serves one firing at a time. The library entries must be bound
 * before the first class is stored, since the store's order reads them through a static pointer.
 */
#include "explore/stopwatch/stopwatch_construction.hpp"

#include <algorithm>

#include "net/conditions.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"

namespace vesk::stopwatch {

// Returns the pointer itself by reference, so a caller binds the library by assigning to the
// result. It is null until then, and PolyhedronDomains dereferences it unchecked.
const modules::PolyhedraEntries*& polyhedra_entries() {
  static const modules::PolyhedraEntries* entries = nullptr;
  return entries;
}

namespace {

// The library's list form puts the length first: {3, 7} becomes [2, 3, 7] and an empty list
// becomes [0]. The buffer is overwritten, so a pointer taken from an earlier list must not be
// kept.
void put_list(std::vector<std::int32_t>& out, std::span<const TransitionIndex> list) {
  out.clear();
  out.push_back(static_cast<std::int32_t>(list.size()));
  for (const TransitionIndex t : list) out.push_back(t);
}

// Row t of a relation, read within its bounds: a row may be empty.
bool relation_holds(const TransitionRelation& relation, TransitionIndex t, TransitionIndex u) {
  // A negative t becomes a huge row number here, and the next test rejects it before anything is
  // indexed. A missing or short row means unrelated: with three columns, u = 3 gives false.
  const auto row = static_cast<std::size_t>(t);
  if (t < 0 || row >= relation.size()) return false;
  const RelationRow& r = relation[row];
  const auto column = static_cast<std::size_t>(u);
  return u >= 0 && column < r.size() && r[column] != 0;
}

// Whether x's stopwatch conditions hold in the marking loaded into the
// workspace: one load serves every transition of a class.
bool active_in(const Net& net, const MarkingWorkspace& workspace, TransitionIndex x) {
  const auto& conditions = net.stopwatch_conditions[static_cast<std::size_t>(x)];
  // A transition without stopwatch conditions is active in every marking, and the workspace is not
  // read for it.
  return conditions.empty() ||
         conditions_hold(conditions, std::span<const TokenCount>(workspace.dense.data(),
                                                                 static_cast<std::size_t>(workspace.place_count)));
}

}  // namespace

StopwatchSettings stopwatch_settings(const options::OptionCells& options) {
  StopwatchSettings s;
  s.initial.multienabledness = options.multi_enabledness;
  s.initial.marking_bound = options.marking_bound;
  s.initial.limits = EnablingLimits{options.multi_enabledness_limit, options.enabled_lower_bound};
  s.firing.inhibitor_arcs = options.inhibitor_net;
  // The bound is set twice because the initial class and the successors are checked separately,
  // the latter against this copy.
  s.marking_bound = options.marking_bound;
  s.priorities = options.priority_net;
  return s;
}

void suspended_transitions(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                           std::span<const TransitionIndex> transitions, std::vector<TransitionIndex>& out,
                           const DataModuleBinding* module, DataWord data) {
  out.clear();
  for (const TransitionIndex t : transitions) {
    if (module != nullptr && !module->admits(static_cast<std::size_t>(t), data)) {
      out.push_back(t);
    } else if (!expand_sparse_marking(net, workspace, marking, t)) {
      out.push_back(t);
    }
  }
}

template <Flavour V, classes::ClassState S>
StopwatchConstruction<V, S>::StopwatchConstruction(const Net& net, const StopwatchSettings& settings,
                                                   const modules::PolyhedraEntries& lib,
                                                   classes::ClassGraph& graph, StopwatchStore& store)
    : net_(net), settings_(settings), lib_(lib), graph_(graph), store_(store) {
  if constexpr (data_states) {
    // This check is what lets the other data branches dereference the module without testing it.
    if (net.data_module == nullptr)
      throw InternalError("data states of a net without data, please report it");
    graph_.hold_data_states();
  }
}

template <Flavour V, classes::ClassState S>
bool StopwatchConstruction<V, S>::admits(classes::ClassIndex c, TransitionIndex x) const {
  if constexpr (data_states) {
    return net_.data_module->admits(static_cast<std::size_t>(x), graph_.data_word(c));
  } else {
    (void)c;
    (void)x;
    return true;
  }
}

// Takes over p: when the answer is existing, p may already be freed on return, so callers must go
// on with r and not with the handle.
template <Flavour V, classes::ClassState S>
classes::ClassInsertResult StopwatchConstruction<V, S>::insert(POLKA_poly p, SparseMarkingView marking,
                                                               DataWord data,
                                                               std::span<const TransitionIndex> transitions,
                                                               classes::ClassIndex parent) {
  // The candidate's keys are a span over this local, so it has to outlive the insert_class call.
  const HandleWords words(p);
  classes::ClassCandidate c;
  c.marking = marking;
  c.data = data;
  c.hash = 0;
  c.keys = words.span();
  c.transitions = transitions;
  c.labels = transitions;
  const classes::ClassInsertResult r = store_.insert_class(c, parent);
  // A candidate that a stored class stands for is not kept.
  if (r.kind == classes::ClassInsertKind::existing && lib_.poly_free != nullptr) lib_.poly_free(p);
  return r;
}

// On true r holds the stored class and outcome is untouched; on false only outcome is set.
template <Flavour V, classes::ClassState S>
bool StopwatchConstruction<V, S>::initial_class(classes::ClassInsertResult& r, ExplorationOutcome& outcome) {
  // The guards filter the enabled transitions; the module's timing hooks
  // play no part (the library times the classes).
  classes::InitialData data;
  if constexpr (data_states) data.module = net_.data_module.get();
  const classes::InitialClass start =
      classes::initial_class<classes::TimeBounds>(net_, settings_.initial, workspace_, initial_, data);
  const auto index = static_cast<std::uint32_t>(start.index);
  switch (start.status) {
    case classes::InitialClassStatus::ok: break;
    case classes::InitialClassStatus::omega_enabled:
      outcome = ExplorationOutcome{OutcomeKind::omega_enabled, index};
      return false;
    case classes::InitialClassStatus::pbound_overflow:
      outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, index};
      return false;
    case classes::InitialClassStatus::multienabledness_overflow:
      outcome = ExplorationOutcome{OutcomeKind::mbound_overflow, index};
      return false;
    case classes::InitialClassStatus::too_few_enabled:
      outcome = ExplorationOutcome{OutcomeKind::fbound_underflow};
      return false;
  }
  // Only the transition set of the computed domain is used. The polyhedron comes from the library
  // rule, which is given that list alone.
  const std::span<const TransitionIndex> transitions = start.domain.transitions;
  put_list(e_, transitions);
  const auto rule = V == Flavour::W ? lib_.winitial : lib_.sinitial;
  if (rule == nullptr) throw InternalError("polyhedra library not bound, please report it");
  POLKA_poly p = rule(e_.data());
  r = insert(p, start.marking, start.data, transitions, classes::no_class);
  return true;
}

template <Flavour V, classes::ClassState S>
classes::ClassStep StopwatchConstruction<V, S>::successor(classes::ClassIndex c, std::int32_t t,
                                                          classes::ClassIndex parent,
                                                          classes::ClassInsertResult& r,
                                                          ExplorationOutcome& outcome) {
  // e and m are views into the graph, so they are read only before the insert at the end, which
  // may add to that graph.
  const std::span<const TransitionIndex> e = graph_.transitions(c);
  const SparseMarkingView m = graph_.marking(c);
  classes::DataFiring data;
  if constexpr (data_states) {
    data = classes::data_firing(*net_.data_module, t, graph_.data_word(c));
    classes::fire_transition_sparse(net_, settings_.firing, workspace_, e, t, m, firing_, &data);
  } else {
    classes::fire_transition_sparse(net_, settings_.firing, workspace_, e, t, m, firing_);
  }
  if (const auto place = classes::successor_marking(net_, m, t, settings_.marking_bound, next_)) {
    outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
    return classes::ClassStep::failed;
  }
  // The firing above used the same workspace, so the source marking is loaded again. Every
  // active_in call below depends on this load.
  load_dense_marking(workspace_, m);
  if (!admits(c, t)) return classes::ClassStep::not_firable;
  if (!active_in(net_, workspace_, t)) return classes::ClassStep::not_firable;
  const auto at = std::find(e.begin(), e.end(), t);
  if (at == e.end()) throw InternalError("fired transition not in its class, please report it");
  // The library is told the position of t within E, counted from 0, not its number: with E = {2,
  // 5, 9} and t = 5, k is 1.
  const auto k = static_cast<std::int32_t>(at - e.begin());

  // R: the disabled transitions with t, ascending.
  std::vector<TransitionIndex>& leaving = leaving_;
  // The order matters twice: the binary searches here and in the final merge need it. Disabled {9,
  // 2} with t = 5 gives {2, 5, 9}.
  leaving.assign(firing_.disabled.begin(), firing_.disabled.end());
  std::sort(leaving.begin(), leaving.end());
  if (!std::binary_search(leaving.begin(), leaving.end(), t))
    leaving.insert(std::upper_bound(leaving.begin(), leaving.end(), t), t);
  put_list(r_, leaving);
  put_list(n_, firing_.newly_enabled);
  put_list(e_, e);
  // Slot 0 is held for the length, which is known only after the loop: [0, 4, 7] ends as [2, 4,
  // 7].
  f_.assign(1, 0);
  h_.assign(1, 0);
  for (const TransitionIndex x : e) {
    // A transition whose guard refuses the word stands still; the marking
    // is asked only when the guard admits it.
    const bool active = admits(c, x) && active_in(net_, workspace_, x);
    if (!active && x != t) f_.push_back(x);
    if (V == Flavour::S && active && settings_.priorities && relation_holds(net_.priority_relation, t, x))
      h_.push_back(x);
  }
  f_[0] = static_cast<std::int32_t>(f_.size() - 1);
  h_[0] = static_cast<std::int32_t>(h_.size() - 1);

  // Starts at 0, so the firing counts as refused unless the rule sets it.
  std::int32_t ok = 0;
  POLKA_poly p = nullptr;
  if constexpr (V == Flavour::W) {
    p = lib_.wrule(handle_of(graph_.domain_words(c)), k, e_.data(), f_.data(), r_.data(), n_.data(), &ok);
  } else {
    p = lib_.srule(handle_of(graph_.domain_words(c)), k, e_.data(), f_.data(), r_.data(), n_.data(), &ok,
                   h_.data());
  }
  // A refused result stays the library's: it may be shared (the source).
  if (ok == 0) return classes::ClassStep::not_firable;
  // E': N merged with the transitions of E that stay.
  successor_transitions_.clear();
  // Both lists must be ascending for the result to be so. E = {2, 5, 9}, R = {5} and N = {3, 5,
  // 11} give {2, 3, 5, 9, 11}: a fired transition that is enabled anew leaves with R and returns
  // through N.
  std::size_t ni = 0;
  const auto& fresh = firing_.newly_enabled;
  for (const TransitionIndex x : e) {
    if (std::binary_search(leaving.begin(), leaving.end(), x)) continue;
    while (ni < fresh.size() && fresh[ni] < x) successor_transitions_.push_back(fresh[ni++]);
    successor_transitions_.push_back(x);
  }
  while (ni < fresh.size()) successor_transitions_.push_back(fresh[ni++]);
  r = insert(p, next_.view(), data.after, successor_transitions_, parent);
  // Also returned when the successor was already stored; r.kind tells the two apart.
  return classes::ClassStep::inserted;
}

// The member templates are defined in this source file, so other sources can link only to the
// combinations instantiated here.
template class StopwatchConstruction<Flavour::W>;
template class StopwatchConstruction<Flavour::S>;
template class StopwatchConstruction<Flavour::W, classes::ClassState::data>;
template class StopwatchConstruction<Flavour::S, classes::ClassState::data>;

}  // namespace vesk::stopwatch
