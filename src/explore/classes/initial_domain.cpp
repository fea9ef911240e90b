/*
 * Computes where a class construction begins: it checks the initial marking, lists the transitions
 * enabled there and packs a domain with one row per listed transition. The stages run in a fixed
 * order, and the first failed check returns its status with the domain left unset. Rows come from
 * entry intervals for a firing domain, or from zeros that are then relaxed for a clock space. The
 * caller's scratch buffers hold the transition list, the matrix and the packed words, so reusing
 * them overwrites an earlier start.
 */
#include "explore/classes/initial_domain.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "explore/classes/bound_forms.hpp"
#include "explore/classes/multi_enabling.hpp"
#include "net/net.hpp"

namespace vesk::classes {

namespace {

[[noreturn]] void raise_module_interval_error(const DynamicTiming& timing) {
  if (timing.err != nullptr) {
    *timing.err << "unexpected case in Is (nwbl returned -1)";
    *timing.err << "\n";
    timing.err->flush();
  }
  throw Bye{};
}

}  // namespace

void check_module_time(const DynamicTiming& timing, std::string_view entry, TransitionIndex t,
                       std::int32_t v) {
  if (v >= 0 && v < integer_infinity) return;
  const auto at = static_cast<std::size_t>(t);
  // The message names the module's own number for the transition and falls back to the index where
  // `keys` is too short.
  const std::int32_t key = at < timing.keys.size() ? timing.keys[at] : t;
  throw DataModuleFailure(std::string(entry) + std::to_string(key) + " answered " + std::to_string(v) +
                          ", not a time from 0 to " + std::to_string(integer_infinity - 1));
}

template <class Form>
FiringInterval entry_interval(const Net& net, const DynamicTiming& timing, DataWord data, TransitionIndex t) {
  const auto at = static_cast<std::size_t>(t);
  if (timing.is_dynamic(t)) {
    const auto function = at < timing.newly_enabled.size() ? timing.newly_enabled[at] : nullptr;
    // An absent function yields -1 and so takes the same path as a negative answer; the range
    // check that follows can then fail only for integer_infinity or more.
    const std::int32_t v = function != nullptr ? function(data) : -1;
    if (v < 0) raise_module_interval_error(timing);
    check_module_time(timing, "dyn_nwbl_", t, v);
    const BoundWord point = Form::closed(v);
    return {point, point};
  }
  const TimeInterval& interval = net.intervals[at];
  const BoundWord lower = Form::endpoint(interval.lower);
  const BoundWord upper = interval.upper ? Form::endpoint(*interval.upper) : Form::infinity;
  return {lower, upper};
}

template <class Form>
PackedDomain initial_domain(std::span<const TransitionIndex> transitions, DataWord data, const Net& net,
                            const DynamicTiming& timing, FiringDomain& scratch, PackedBuffer& out) {
  const std::size_t n = transitions.size();
  scratch.reshape(n);
  scratch.transitions = transitions;
  for (std::size_t k = 0; k < n; ++k) {
    const FiringInterval interval = entry_interval<Form>(net, timing, data, transitions[k]);
    scratch.lower[k] = interval.lower;
    scratch.upper[k] = interval.upper;
  }
  // Entry (i, j) is the upper bound of i minus the lower bound of j. With intervals [1, 4] and [2,
  // 5], entry (0, 1) is 4 - 2 = 2 and entry (1, 0) is 5 - 1 = 4.
  for (std::size_t i = 0; i < n; ++i) {
    BoundWord* row = scratch.table.data() + i * n;
    const BoundWord upper = scratch.upper[i];
    // An unbounded row is infinite whatever the lower bounds are, so it is filled without a
    // subtraction.
    if (Form::is_plus_infinity(upper)) {
      for (std::size_t j = 0; j < n; ++j) row[j] = Form::infinity;
    } else {
      for (std::size_t j = 0; j < n; ++j) {
        row[j] = Form::narrow(Form::difference(upper, scratch.lower[j]));
      }
    }
    // Has to follow the fill, which leaves upper minus lower on the diagonal (3 for [1, 4]), while
    // a transition's difference with itself is zero.
    row[i] = Form::zero;
  }
  return pack_domain<Form>(scratch, out);
}

// The template bodies are visible only in this file, so callers elsewhere link against these
// instantiations; a further Form needs its own.
template FiringInterval entry_interval<IntegerBounds>(const Net&, const DynamicTiming&, DataWord,
                                                      TransitionIndex);
template FiringInterval entry_interval<TimeBounds>(const Net&, const DynamicTiming&, DataWord,
                                                   TransitionIndex);
template PackedDomain initial_domain<IntegerBounds>(std::span<const TransitionIndex>, DataWord, const Net&,
                                                    const DynamicTiming&, FiringDomain&, PackedBuffer&);
template PackedDomain initial_domain<TimeBounds>(std::span<const TransitionIndex>, DataWord, const Net&,
                                                 const DynamicTiming&, FiringDomain&, PackedBuffer&);

// ---------------------------------------------------------------------------

std::optional<TransitionIndex> transition_without_input_places(const Net& net, bool multienabledness,
                                                               std::int32_t multienabledness_limit) {
  if (!multienabledness && multienabledness_limit <= 0) return std::nullopt;
  for (std::size_t t = 0; t < net.input_conditions.size(); ++t) {
    bool consumes = false;
    // A condition that only tests a place has weight 0 and does not count; a transition with no
    // conditions at all is reported as well.
    for (const InputCondition& c : net.input_conditions[t]) consumes = consumes || c.consume != 0;
    if (!consumes) return static_cast<TransitionIndex>(t);
  }
  return std::nullopt;
}

template <class Form>
PackedDomain initial_clock_domain(std::span<const TransitionIndex> transitions, const Net& net,
                                  const RelaxationSettings& relaxation, FiringDomain& scratch,
                                  FiringDomain& relaxed, PackedBuffer& out) {
  const std::size_t n = transitions.size();
  scratch.reshape(n);
  scratch.transitions = transitions;
  std::fill(scratch.table.begin(), scratch.table.end(), Form::zero);
  std::fill(scratch.upper.begin(), scratch.upper.end(), Form::zero);
  std::fill(scratch.lower.begin(), scratch.lower.end(), Form::zero);
  if (n == 0) return pack_domain<Form>(scratch, out);
  // The result selects what to pack: `relaxed` if relaxation changed something, else the zeros
  // still in `scratch`.
  const bool changed = relax_domain<Form>(net, scratch, relaxation, relaxed);
  return pack_domain<Form>(changed ? relaxed : scratch, out);
}

template PackedDomain initial_clock_domain<IntegerBounds>(std::span<const TransitionIndex>, const Net&,
                                                          const RelaxationSettings&, FiringDomain&,
                                                          FiringDomain&, PackedBuffer&);
template PackedDomain initial_clock_domain<TimeBounds>(std::span<const TransitionIndex>, const Net&,
                                                       const RelaxationSettings&, FiringDomain&,
                                                       FiringDomain&, PackedBuffer&);

template <class Form>
InitialClass initial_class(const Net& net, const InitialClassSettings& settings, MarkingWorkspace& workspace,
                           InitialClassScratch& scratch, const InitialData& data) {
  InitialClass start;
  if (!settings.clock_space) {
    if (const auto t = transition_without_input_places(net, settings.multienabledness,
                                                       settings.limits.multienabledness)) {
      start.status = InitialClassStatus::omega_enabled;
      start.index = *t;
      return start;
    }
  }
  workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
  start.marking = net.initial_marking;
  if (settings.marking_bound > 0) {
    for (const MarkingCell& cell : start.marking) {
      // A count equal to the bound passes: with a bound of 3, a place holding 3 tokens is accepted
      // and one holding 4 ends the start.
      if (cell.count > settings.marking_bound) {
        start.status = InitialClassStatus::pbound_overflow;
        start.index = cell.place;
        return start;
      }
    }
  }
  if (settings.instances) {
    if (const auto t = list_enabling_degrees(net, start.marking, settings.limits.multienabledness, workspace,
                                             scratch.degrees)) {
      start.status = InitialClassStatus::multienabledness_overflow;
      start.index = *t;
      return start;
    }
    // Degrees 2, 0, 1 become the list 0, 0, 2, one row per instance. A negative degree makes
    // expand_by_degree raise InternalError.
    expand_by_degree(scratch.degrees, scratch.transitions);
  } else {
    const EnablingOutcome enabling =
        list_enabled_transitions(net, settings.limits, workspace, start.marking, scratch.transitions);
    switch (enabling.status) {
      case EnablingStatus::ok: break;
      case EnablingStatus::multienabledness_overflow:
        start.status = InitialClassStatus::multienabledness_overflow;
        start.index = enabling.transition;
        return start;
      case EnablingStatus::too_few_enabled: start.status = InitialClassStatus::too_few_enabled; return start;
    }
  }
  // The empty record makes is_dynamic false for every transition; it serves a plain net and a
  // module without hooks. `timing` may point to it until the domain is built, so it must live that
  // long.
  const DynamicTiming static_timing;
  const DynamicTiming* timing = &static_timing;
  if (data.module != nullptr) {
    start.data = data.module->initial_data;
    // The data word is set before this filter, which takes it, and the filter runs before the
    // domain is built, which gets one row for each transition left in the list.
    data.module->keep_admitted(scratch.transitions, start.data);
    if (data.timing != nullptr) timing = data.timing;
  }
  start.domain = settings.clock_space
                     ? initial_clock_domain<Form>(scratch.transitions, net, settings.relaxation,
                                                  scratch.domain, scratch.relaxed, scratch.packed)
                     : initial_domain<Form>(scratch.transitions, start.data, net, *timing, scratch.domain,
                                            scratch.packed);
  return start;
}

template InitialClass initial_class<IntegerBounds>(const Net&, const InitialClassSettings&, MarkingWorkspace&,
                                                   InitialClassScratch&, const InitialData&);
template InitialClass initial_class<TimeBounds>(const Net&, const InitialClassSettings&, MarkingWorkspace&,
                                                InitialClassScratch&, const InitialData&);

}  // namespace vesk::classes
