#pragma once
// The timing half of the clock-space successors: -S and -E in the integer
// form, the strong construction (behind -Ss, and the graph that -U and -A
// refine) in the time-bound form, where every bound keeps its open bit. A
// variable is the clock of an enabled transition: the time since it last
// became enabled; a newly enabled clock starts at zero.
//
// Transition t can fire from a class when, for every enabled u, the clock of
// t can reach its static lower bound a(t) before the clock of u must have
// fired (its static upper bound b(u)). The net's relations take part while
// its priorities are in force: u "has precedence over" t when the "> "
// relation holds from t to u, or under "IPTPN" the "-o " relation; such a u
// blocks t as soon as its own clock may have reached a(u), and bounds the
// clocks of the successor strictly below the moment u would become firable.
// Under "IPTPN" a u "coupled to" t by the "-* " relation must itself be able to
// fire with t, and the persistent clocks of such a firing start from the
// coupled transitions' lower bounds. Successor domains have their unbounded
// clocks relaxed (relaxation.hpp) before they are packed.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "explore/classes/domain_step_w.hpp"
#include "explore/classes/firing_domain.hpp"
#include "explore/classes/relaxation.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

struct ClockRelations {
  bool priorities = false;  // the net's relations are in force
  bool iptpn = false;       // "IPTPN" non-empty: "-o " blocks like "> ", "-* " couples
};

struct ClockStepSettings {
  ClockRelations relations;
  RelaxationSettings relaxation;
};

// Pre: parent is the packed clock space of a class; t is one of its
// transitions (InternalError otherwise); disabled (R) and newly_enabled (N)
// as fire_transition_sparse makes them. Post: none when t cannot fire from
// the class; else the successor's packed clock space (relaxed), its words in
// scratch.packed and its transitions in scratch.transitions (valid until the
// next call with this scratch).
// Raises Undef for an infinite bound where a precedence needs a finite one,
// and in the integer form for an open static endpoint; BoundOverflow for a
// bound leaving the 30-bit range.
template <class Form>
std::optional<PackedDomain> successor_clock_domain(std::span<const TransitionIndex> newly_enabled,
                                                   const PackedDomain& parent, TransitionIndex t,
                                                   const Net& net, std::span<const TransitionIndex> disabled,
                                                   const ClockStepSettings& settings, StepScratch& scratch);

inline std::optional<PackedDomain> successor_domain_S(std::span<const TransitionIndex> newly_enabled,
                                                      const PackedDomain& parent, TransitionIndex t,
                                                      const Net& net,
                                                      std::span<const TransitionIndex> disabled,
                                                      const ClockStepSettings& settings,
                                                      StepScratch& scratch) {
  return successor_clock_domain<IntegerBounds>(newly_enabled, parent, t, net, disabled, settings, scratch);
}
inline std::optional<PackedDomain> successor_domain_strong(std::span<const TransitionIndex> newly_enabled,
                                                           const PackedDomain& parent, TransitionIndex t,
                                                           const Net& net,
                                                           std::span<const TransitionIndex> disabled,
                                                           const ClockStepSettings& settings,
                                                           StepScratch& scratch) {
  return successor_clock_domain<TimeBounds>(newly_enabled, parent, t, net, disabled, settings, scratch);
}

}  // namespace vesk::classes
