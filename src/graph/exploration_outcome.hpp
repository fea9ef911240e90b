#pragma once
// How a construction ended. Every construction returns this value with its
// result; the reports choose their first lines from it, the result stage
// decides from it whether liveness flags can be computed, and the LTS
// drivers whether a graph may be written.
#include <cstdint>

namespace vesk {

enum class OutcomeKind : std::uint8_t {
  completed,
  unbounded,         // witness pair: the later and the earlier state
  limit,             // the -c state limit or the -t time limit
  quasi_live,        // the stopping test: every transition has fired
  omega_enabled,     // multi-enabledness met a transition without input places
  fbound_underflow,  // fewer enabled transitions than -en requires
  mbound_overflow,   // a transition's enabling degree exceeded -m (transition)
  pbound_overflow,   // a place's marking exceeded -b (place)
  no_reach,          // nothing explored (-p)
  other,             // any other failure that ended the construction
};

// A stored state named by its arena index in the construction's store.
using StateHandle = std::uint32_t;
inline constexpr StateHandle no_state_handle = 0xffffffffu;

struct ExplorationOutcome {
  OutcomeKind kind = OutcomeKind::completed;
  // mbound_overflow: the transition; pbound_overflow: the place.
  std::uint32_t index = 0;
  // unbounded: the later state and the earlier state (no_state_handle when the
  // witness has no stored state, shown as number 0).
  StateHandle later = no_state_handle;
  StateHandle earlier = no_state_handle;

  bool is_completed() const { return kind == OutcomeKind::completed; }
};

}  // namespace vesk
