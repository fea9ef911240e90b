#pragma once
// The time part of the state class listings: the firing interval written on
// a class edge, and the inequalities of a class's firing domain or clock
// space.
#include <cstddef>
#include <span>
#include <string_view>

#include "explore/classes/firing_domain.hpp"
#include "report/text_buffer.hpp"

namespace vesk {
struct Net;
}

namespace vesk::report {

// The times, measured from the class's entry, at which transition t can fire
// from the class: its bounds once t is constrained to fire no later than any
// other variable (entries x_t - x_b of 0 or more, or infinite, become the
// closed zero) and one scan_transition_bounds pass has run. Computed in
// `scratch` on an expansion of the stored domain, which is not changed. Under
// multi-enabledness the first variable of t is used. Pre: t is one of the
// domain's transitions (InternalError otherwise).
template <class Form>
classes::FiringInterval edge_firing_interval(const classes::PackedDomain& domain, TransitionIndex t,
                                             classes::FiringDomain& scratch);

// The name of variable i: its transition's name, with "#" and k for the k-th
// further variable of the same transition; "x" and -t for a negative entry t.
void print_domain_variable(std::size_t i, std::span<const TransitionIndex> transitions, TextBuffer& out,
                           const Net& net);

// One line per variable ("2 <= t1 <= 5"), then one per listed difference
// ("t1 - t2 <= 3"), each after `prefix`. An infinite lower or upper bound is
// left out with its relation; the time-bound form writes " < " for an open
// bound. Pre: the domain is well formed (InternalError for a key outside it).
void print_class_domain(const classes::PackedDomain& domain, classes::BoundForm form, std::string_view prefix,
                        TextBuffer& out, const Net& net);

}  // namespace vesk::report
