/*
 * Builds the root class of a net and, from a stored class and a fired transition, the next class,
 * both as a marking paired with a packed integer firing domain. Each rule fills a candidate and
 * hands it to the store, whose answer goes back through r. The successor rule reads its parent out
 * of the graph, so that class must already be inserted. Scratch members are reused from call to
 * call, so one object serves one step at a time.
 */
#include "explore/classes/construction_w.hpp"

#include "net/net.hpp"
#include "options/option_cells.hpp"

namespace vesk::classes {

// The marking bound is set twice because the initial class and the later firings check it
// separately.
WSettings w_settings(const options::OptionCells& options) {
  WSettings s;
  s.initial.multienabledness = options.multi_enabledness;
  s.initial.marking_bound = options.marking_bound;
  s.initial.limits = EnablingLimits{options.multi_enabledness_limit, options.enabled_lower_bound};
  s.firing.inhibitor_arcs = options.inhibitor_net;
  s.marking_bound = options.marking_bound;
  return s;
}

WConstruction::WConstruction(const Net& net, const WSettings& settings, ClassGraph& graph, Store& store,
                             std::ostream& error_stream)
    : net_(net), settings_(settings), graph_(graph), store_(store) {
  // Only the address is kept, so the stream must outlive this object.
  timing_.err = &error_stream;
}

// On false, outcome holds the reason and r is left untouched.
bool WConstruction::initial_class(ClassInsertResult& r, ExplorationOutcome& outcome) {
  const InitialClass start = initial_class_W(net_, settings_.initial, workspace_, initial_);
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
  c.hash = start.domain.hash;
  c.bounds = start.domain.bounds;
  c.keys = start.domain.keys;
  c.transitions = start.domain.transitions;
  // Each transition occurs once here, so the labels are the transitions themselves.
  c.labels = start.domain.transitions;
  r = store_.insert_class(c, no_class);
  return true;
}

// A failed step sets outcome; a not_firable one leaves both outcome and r alone.
ClassStep WConstruction::successor(ClassIndex c, std::int32_t t, ClassIndex parent, ClassInsertResult& r,
                                   ExplorationOutcome& outcome) {
  const PackedDomain k = graph_.domain(c);
  const SparseMarkingView m = graph_.marking(c);
  if (const auto place = successor_marking(net_, m, t, settings_.marking_bound, next_)) {
    outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
    return ClassStep::failed;
  }
  fire_transition_sparse(net_, settings_.firing, workspace_, k.transitions, t, m, firing_);
  // Empty when another transition must fire earlier: with t in [5,7] and u in [0,3], x_u - x_t is
  // at most 3 - 5 = -2, so t is blocked. With t in [2,7] the entry is 1, and a persistent u
  // continues with [0,1].
  const std::optional<PackedDomain> d =
      successor_domain_W(firing_.newly_enabled, k, t, net_, firing_.disabled, timing_, 0, step_);
  if (!d) return ClassStep::not_firable;
  ClassCandidate candidate;
  candidate.marking = next_;
  // These spans point into step_, which the next call overwrites.
  candidate.hash = d->hash;
  candidate.bounds = d->bounds;
  candidate.keys = d->keys;
  candidate.transitions = d->transitions;
  candidate.labels = d->transitions;
  r = store_.insert_class(candidate, parent);
  return ClassStep::inserted;
}

}  // namespace vesk::classes
