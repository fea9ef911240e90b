#pragma once
// Relaxation of the clocks of unbounded transitions in the clock-space
// domains of -S and -E (integer form) and of the strong construction
// (time-bound form). For a transition u whose static interval has no upper
// bound, a clock that has run past u's static lower bound eft(u) is as good
// as any later value: once the clock has certainly reached eft, only
// "clock >= eft" is kept; when it may lie on either side, its upper bound and
// the differences that only cut values beyond eft are dropped and the domain
// is tightened again.
#include <cstdint>

#include "explore/classes/firing_domain.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

struct RelaxationSettings {
  bool bounded_intervals = true;  // no transition of the net lacks an upper bound
  bool relax_off = false;         // -r
};

// Pre: domain is a normal clock-space domain over distinct transitions.
// Post: false when there is nothing to relax (the net or the class has no
// unbounded transition, or -r): the domain stands as it is and `out` is
// untouched. Otherwise true, and `out` holds the relaxed domain over the same
// transitions (a copy even when no word changes), tightened by one
// scan_transition_bounds pass when some clock straddled its eft (a diagonal
// entry may then hold a value of 0 or more, which packing ignores). In the
// time-bound form the eft keeps its open bit: an open eft is reached only by
// a clock strictly past it.
// Raises Undef for an open or infinite static endpoint in the integer form,
// BoundOverflow for a word leaving the 30-bit range.
template <class Form>
bool relax_domain(const Net& net, const FiringDomain& domain, const RelaxationSettings& settings,
                  FiringDomain& out);

inline bool relax_clock_space(const Net& net, const FiringDomain& domain, const RelaxationSettings& settings,
                              FiringDomain& out) {
  return relax_domain<IntegerBounds>(net, domain, settings, out);
}
inline bool pair_enabled_with_intervals(const Net& net, const FiringDomain& domain,
                                        const RelaxationSettings& settings, FiringDomain& out) {
  return relax_domain<TimeBounds>(net, domain, settings, out);
}

}  // namespace vesk::classes
