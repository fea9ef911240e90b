#pragma once
// The initial domains of a list of enabled transitions: the firing domain
// (each row's static interval, or a data module's point interval; every entry
// its implied bound) and the clock space (every clock zero, relaxed); and the
// start of every class construction up to its insertion.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "explore/classes/firing_domain.hpp"
#include "explore/classes/relaxation.hpp"
#include "modules/data_module.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

// A data module's state word; 0 for nets without a module.
using DataWord = std::uint64_t;

// The timing hooks of a data module, indexed by transition. A plain net
// passes the empty record: every transition is static.
struct DynamicTiming {
  // "dyn_nwbl_": the firing time of a newly enabled dynamic transition, or a
  // negative value (an error of the module).
  using NewlyEnabledFunction = std::int32_t (*)(DataWord);
  // "dyn_prst_": the replacement of a bound of a persistent dynamic
  // transition, given the bound and the fired transition's key.
  using PersistentFunction = std::int32_t (*)(DataWord, std::int32_t bound, std::int32_t key);

  std::span<const std::uint8_t> dynamic;                // non-zero: dynamic; empty: none
  std::span<const NewlyEnabledFunction> newly_enabled;  // null entries: absent
  std::span<const PersistentFunction> persistent;       // null entries: absent
  std::span<const std::int32_t> keys;                   // the module's number of each transition
  std::ostream* err = nullptr;                          // for the module's internal error

  bool is_dynamic(TransitionIndex t) const {
    return !dynamic.empty() && dynamic[static_cast<std::size_t>(t)] != 0;
  }
};

// A time from a module's "dyn_nwbl_" or "dyn_prst_" function: one outside
// the finite times (0 up to +infinity, excluded) raises DataModuleFailure,
// naming the entry, its transition's key and the value.
void check_module_time(const DynamicTiming& timing, std::string_view entry, TransitionIndex t,
                       std::int32_t v);

// The interval of a transition when it becomes enabled, in the words of Form:
// for a dynamic transition [v, v] with v from its "dyn_nwbl_" function and the
// data word; else its static interval (+infinity for a missing upper bound;
// the integer form reads the endpoints with closed_endpoint_value, so an open
// or infinite endpoint raises Undef). A missing function or a negative v
// writes "unexpected case in Is (nwbl returned -1)" and "\n" to timing.err,
// flushes it and raises Bye. A v beyond the 30-bit range raises BoundOverflow.
template <class Form>
FiringInterval entry_interval(const Net& net, const DynamicTiming& timing, DataWord data, TransitionIndex t);

// Is: the initial domain over `transitions` (repetitions allowed, one row
// each), built in `scratch` and packed into `out`. Post: the result's
// transitions is `transitions` itself; every entry is its implied bound, so
// nothing is listed (the integer form's empty domain has hash 0). Raises as
// entry_interval does.
template <class Form>
PackedDomain initial_domain(std::span<const TransitionIndex> transitions, DataWord data, const Net& net,
                            const DynamicTiming& timing, FiringDomain& scratch, PackedBuffer& out);

inline PackedDomain Is_W(std::span<const TransitionIndex> transitions, DataWord data, const Net& net,
                         const DynamicTiming& timing, FiringDomain& scratch, PackedBuffer& out) {
  return initial_domain<IntegerBounds>(transitions, data, net, timing, scratch, out);
}
inline PackedDomain Is_Ws(std::span<const TransitionIndex> transitions, DataWord data, const Net& net,
                          const DynamicTiming& timing, FiringDomain& scratch, PackedBuffer& out) {
  return initial_domain<TimeBounds>(transitions, data, net, timing, scratch, out);
}

// The initial clock space over `transitions` (enabled, ascending, each once):
// every clock and every difference zero, relaxed, built in `scratch` (and
// `relaxed`) and packed into `out`. Post: the result's transitions is
// `transitions` itself; no transition gives the empty domain. Raises as
// relax_domain does.
template <class Form>
PackedDomain initial_clock_domain(std::span<const TransitionIndex> transitions, const Net& net,
                                  const RelaxationSettings& relaxation, FiringDomain& scratch,
                                  FiringDomain& relaxed, PackedBuffer& out);

// ---------------------------------------------------------------------------
// Starts of the constructions, up to the insertion of the initial class

// The first transition, in index order, without an input of non-zero
// consumed weight, when multi-enabledness is on or the -m limit is above 0;
// none when the guard is off or every transition passes. Such a transition
// ends the run with the no-input-place outcome ("unbounded
// multienabledness, some transition has no input places").
std::optional<TransitionIndex> transition_without_input_places(const Net& net, bool multienabledness,
                                                               std::int32_t multienabledness_limit);

struct InitialClassSettings {
  bool multienabledness = false;  // -Wm, -Mm
  TokenCount marking_bound = 0;   // -b; 0 or less: none
  EnablingLimits limits;          // -m, -en
  // The shape of the construction: one row per instance (-Wm, -Mm, -Ws with
  // multi-enabledness), or a clock space (-S, -E, the strong construction).
  bool instances = false;
  bool clock_space = false;
  RelaxationSettings relaxation;  // clock spaces only
};

enum class InitialClassStatus : std::uint8_t {
  ok,
  omega_enabled,              // `index`: the transition without input places
  pbound_overflow,            // `index`: the first place of m0 above -b
  multienabledness_overflow,  // `index`: the transition above -m
  too_few_enabled,            // fewer enabled transitions than -en
};

// What the start hands to the insertion; the views point into the scratch
// and the net.
struct InitialClass {
  InitialClassStatus status = InitialClassStatus::ok;
  std::int32_t index = -1;
  SparseMarkingView marking;
  DataWord data = 0;  // the module's initial word, for a data state
  PackedDomain domain;
};

struct InitialClassScratch {
  std::vector<TransitionIndex> transitions;
  std::vector<std::int32_t> degrees;
  FiringDomain domain;
  FiringDomain relaxed;
  PackedBuffer packed;
};

// The data module a construction of data states starts from, with its
// timing hooks; a plain net passes none.
struct InitialData {
  const DataModuleBinding* module = nullptr;
  const DynamicTiming* timing = nullptr;
};

// In this order, the first check that fails giving the status and nothing
// else:
//   the guard (firing domains only: a transition without input places while
//     multi-enabledness is on or -m is above 0);
//   the initial marking m0 with its -b test;
//   the transitions enabled in m0: ascending under -m (the highest offending
//     transition reported) and -en; with instances, each transition by its
//     enabling degree under -m (the lowest offending transition reported),
//     without the -en test;
//   the initial domain: Is in the words of Form, or the initial clock space.
// A data state starts from the module's initial word: the guards filter the
// enabled transitions (after the -m and -en tests), and Is takes the word
// and the module's timing hooks.
// Resets `workspace` to the net's places. Raises as Is and relax_domain do.
template <class Form>
InitialClass initial_class(const Net& net, const InitialClassSettings& settings, MarkingWorkspace& workspace,
                           InitialClassScratch& scratch, const InitialData& data = {});

inline InitialClass initial_class_W(const Net& net, const InitialClassSettings& settings,
                                    MarkingWorkspace& workspace, InitialClassScratch& scratch) {
  return initial_class<IntegerBounds>(net, settings, workspace, scratch);
}

}  // namespace vesk::classes
