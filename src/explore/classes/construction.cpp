/*
 * Builds the classes of a state-class graph one at a time: the starting class of a net, then the
 * class reached from a known class by firing one transition. The option cells and the construction
 * kind are first turned into one settings value that both steps read. A successor step takes the
 * packed domain and marking of its source class from graph_, computes the next marking and the
 * transitions the firing affects, and leaves it to the timing rule of the kind whether the firing
 * is possible. What survives goes to store_ as a candidate. Scratch members are reused between
 * calls, and loaded_ tells which class's marking the workspace still holds.
 */
#include "explore/classes/construction.hpp"

#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"

namespace vesk::classes {

ConstructionSettings construction_settings(const options::OptionCells& options, ConstructionKind kind) {
  ConstructionSettings s;
  s.initial.multienabledness = options.multi_enabledness;
  s.initial.marking_bound = options.marking_bound;
  s.initial.limits = EnablingLimits{options.multi_enabledness_limit, options.enabled_lower_bound};
  // The kind sets two independent switches: Wsm turns on instances alone, Strong turns on
  // clock_space alone, and W and Ws leave both off.
  s.initial.instances = kind == ConstructionKind::Wm || kind == ConstructionKind::Wsm;
  s.initial.clock_space = kind == ConstructionKind::S || kind == ConstructionKind::Strong;
  s.clock.relaxation = RelaxationSettings{options.bounded_intervals, options.relax_unbounded};
  // The starting class and its clock successors take the same relaxation, so their domains are
  // relaxed under the same settings.
  s.initial.relaxation = s.clock.relaxation;
  // The second flag counts only together with the first: without priorities the clock rule ignores
  // the net's relations, even when iptpn_length is above zero.
  s.clock.relations = ClockRelations{options.priority_net, options.iptpn_length != 0};
  s.firing.inhibitor_arcs = options.inhibitor_net;
  s.multi = MultiEnablingContext{options.multi_enabledness_limit, options.inhibitor_net};
  s.marking_bound = options.marking_bound;
  return s;
}

template <ConstructionKind K, ClassState S>
ClassConstruction<K, S>::ClassConstruction(const Net& net, const ConstructionSettings& settings,
                                           ClassGraph& graph, Store& store, std::ostream& error_stream)
    : net_(net), settings_(settings), graph_(graph), store_(store), neighbours_(net) {
  timing_.err = &error_stream;
  if constexpr (data_states) {
    if (net.data_module == nullptr)
      throw InternalError("data states of a net without data, please report it");
    const DataModuleBinding& module = *net.data_module;
    timing_.dynamic = module.dynamic;
    timing_.newly_enabled = module.newly_enabled;
    timing_.persistent = module.persistent;
    timing_.keys = module.module_index;
    graph_.hold_data_states();
  }
}

// On false, outcome holds the reason, r is left as it was and nothing is inserted.
template <ConstructionKind K, ClassState S>
bool ClassConstruction<K, S>::initial_class(ClassInsertResult& r, ExplorationOutcome& outcome) {
  InitialData data;
  if constexpr (data_states) data = InitialData{net_.data_module.get(), &timing_};
  const InitialClass start =
      classes::initial_class<Form>(net_, settings_.initial, workspace_, initial_, data);
  // Meaningful only for the failing statuses that pass it on; too_few_enabled concerns no single
  // index and drops it.
  const auto index = static_cast<std::uint32_t>(start.index);
  switch (start.status) {
    case InitialClassStatus::ok: break;
    case InitialClassStatus::omega_enabled:
      outcome = ExplorationOutcome{OutcomeKind::omega_enabled, index};
      return false;
    case InitialClassStatus::pbound_overflow:
      outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, index};
      return false;
    case InitialClassStatus::multienabledness_overflow:
      outcome = ExplorationOutcome{OutcomeKind::mbound_overflow, index};
      return false;
    case InitialClassStatus::too_few_enabled:
      outcome = ExplorationOutcome{OutcomeKind::fbound_underflow};
      return false;
  }
  ClassCandidate c;
  c.marking = start.marking;
  c.data = start.data;
  c.hash = start.domain.hash;
  c.bounds = start.domain.bounds;
  c.keys = start.domain.keys;
  c.transitions = start.domain.transitions;
  c.labels = start.domain.transitions;
  // The starting class has no predecessor, hence no_class as its parent.
  r = store_.insert_class(c, no_class);
  return true;
}

// Of the three results, failed comes with outcome set and inserted with r set, while not_firable
// touches neither.
template <ConstructionKind K, ClassState S>
ClassStep ClassConstruction<K, S>::successor(ClassIndex c, std::int32_t t, ClassIndex parent,
                                             ClassInsertResult& r, ExplorationOutcome& outcome) {
  const PackedDomain k = graph_.domain(c);
  const SparseMarkingView m = graph_.marking(c);
  DataFiring data;
  if constexpr (data_states) data = data_firing(*net_.data_module, t, graph_.data_word(c));
  std::span<const TransitionIndex> disabled;
  std::span<const TransitionIndex> newly_enabled;
  const ClassIndex loaded = loaded_;
  // Cleared before any work, so an early return or an exception cannot leave loaded_ naming a
  // class whose marking is no longer in the workspace. It is set again once a firing from the
  // dense marking returns. Firing t=2 and then t=5 from class 7 thus loads the marking once: the
  // second call finds loaded equal to 7.
  loaded_ = no_class;
  if constexpr (Traits::instances) {
    if (loaded != c) load_dense_marking(workspace_, m);
    const auto u = fire_transition_multi_from_loaded(net_, neighbours_, k.transitions, t, settings_.multi,
                                                     workspace_, multi_);
    loaded_ = c;
    if (u) {
      outcome = ExplorationOutcome{OutcomeKind::mbound_overflow, static_cast<std::uint32_t>(*u)};
      return ClassStep::failed;
    }
    disabled = multi_.disabled;
    newly_enabled = multi_.newly_enabled;
    // Here the firing goes first, so when both limits are exceeded the outcome is mbound_overflow,
    // not pbound_overflow.
    if (const auto place = successor_marking(net_, m, t, settings_.marking_bound, next_)) {
      outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
      return ClassStep::failed;
    }
  } else {
    // The successor marking is checked first: a count past what a marking
    // holds is the bound's outcome, before the firing computes with it.
    if (const auto place = successor_marking(net_, m, t, settings_.marking_bound, next_)) {
      outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
      return ClassStep::failed;
    }
    if constexpr (data_states) {
      // This path does not load the dense marking through loaded_, which therefore stays no_class.
      fire_transition_sparse(net_, settings_.firing, workspace_, k.transitions, t, m, firing_, &data);
    } else {
      // A plain class's transitions are the enabled set of its marking.
      if (loaded != c) load_dense_marking(workspace_, m);
      if constexpr (Traits::clock_space) {
        fire_transition_from_loaded(net_, neighbours_, settings_.firing, workspace_, k.transitions,
                                    k.transitions, t, firing_);
      } else {
        list_firing_from_loaded(net_, neighbours_, settings_.firing, workspace_, k.transitions, k.transitions,
                                t, firing_);
      }
      loaded_ = c;
    }
    // Read by the clock and instance rules only; the remaining rule takes staying and
    // enabled_after straight from firing_.
    disabled = firing_.disabled;
    newly_enabled = firing_.newly_enabled;
  }
  std::optional<PackedDomain> d;
  if constexpr (Traits::clock_space) {
    d = successor_clock_domain<Form>(newly_enabled, k, t, net_, disabled, settings_.clock, step_);
  } else if constexpr (Traits::instances) {
    d = successor_domain<Form>(newly_enabled, k, t, net_, disabled, timing_, data.after, step_);
  } else {
    d = successor_domain_after<Form>(firing_.staying, firing_.enabled_after, k, t, net_, timing_, data.after,
                                     step_);
  }
  // Timing is decided last, so a marking past its bound ends the call as failed before the domain
  // is computed.
  if (!d) return ClassStep::not_firable;
  ClassCandidate candidate;
  candidate.marking = next_.view();
  candidate.data = data.after;
  candidate.hash = d->hash;
  candidate.bounds = d->bounds;
  candidate.keys = d->keys;
  candidate.transitions = d->transitions;
  candidate.labels = d->transitions;
  // For the clock kinds the candidate's words lie in step_, which the next successor overwrites,
  // so the insertion has to happen within this call.
  r = store_.insert_class(candidate, parent);
  return ClassStep::inserted;
}

template class ClassConstruction<ConstructionKind::W>;
template class ClassConstruction<ConstructionKind::Wm>;
template class ClassConstruction<ConstructionKind::Ws>;
template class ClassConstruction<ConstructionKind::Wsm>;
template class ClassConstruction<ConstructionKind::S>;
template class ClassConstruction<ConstructionKind::Strong>;
// Data states are instantiated for four kinds, without Wm and Wsm. The member definitions live
// here, so a new pairing needs its own line to link.
template class ClassConstruction<ConstructionKind::W, ClassState::data>;
template class ClassConstruction<ConstructionKind::Ws, ClassState::data>;
template class ClassConstruction<ConstructionKind::S, ClassState::data>;
template class ClassConstruction<ConstructionKind::Strong, ClassState::data>;

}  // namespace vesk::classes
