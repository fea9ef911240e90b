/*
 * Computes the final time interval of each transition, in the order of the list it is given.
 * Either all timing is dropped, or each interval is scaled and, for discrete time, has its open
 * finite ends moved to closed integer ones. Bounds that leave the representable range and
 * intervals that become empty are reported on err and end the run through Bye.
 */
#include "net/prepare/intervals.hpp"

#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"

namespace vesk {

namespace {

const TimeInterval unconstrained{closed_zero, std::nullopt};

void write_line(std::ostream& err, std::string_view text) {
  err << text << '\n';
  err.flush();
}

std::vector<TimeInterval> forget_intervals(std::span<NetNode* const> transitions, NetFlags& flags,
                                           std::ostream& err) {
  for (const NetNode* t : transitions) {
    // One interval other than [0,w[ clears the flag, which then decides about the warning. It is
    // set again below because the returned intervals carry no constraint.
    if (transition_node(*t).interval != unconstrained) flags.untimed = false;
  }
  if (!flags.untimed) {
    flags.untimed = true;
    write_line(err, "WARNING: time constraints forgotten");
    flags.mode_description += " -tc";
  }
  return std::vector<TimeInterval>(transitions.size(), unconstrained);
}

TimeBound scale_bound(TimeBound b, std::int32_t factor) {
  if (is_infinite_bound(b)) return b;
  // The product is formed in 64 bits so that it reaches make_bound unwrapped; prepare_interval
  // catches the BoundOverflow.
  return make_bound(static_cast<std::int64_t>(bound_value(b)) * factor, bound_is_open(b));
}

// An open finite end moved by one onto the grid (shift +1 for a lower end,
// -1 for an upper end) and closed.
TimeBound make_discrete(TimeBound b, std::int32_t shift, NetFlags& flags, std::ostream& err) {
  if (!bound_is_open(b) || is_infinite_bound(b)) return b;
  // The flag is shared by the whole net, so the warning appears at the first open finite end and
  // is not repeated for later ones.
  if (flags.no_open_endpoint) {
    flags.no_open_endpoint = false;
    write_line(err, "WARNING: dense traces not preserved, some endpoint open");
  }
  return make_bound(static_cast<std::int64_t>(bound_value(b)) + shift, false);
}

TimeInterval prepare_interval(const NetNode& t, const PrepareOptions& options, NetFlags& flags,
                              std::ostream& err) {
  const std::int32_t factor = options.scale > 0 ? options.scale : 1;
  TimeInterval interval = transition_node(t).interval;
  try {
    // Scaling has to come before the move onto the grid. With factor 10, ]1,2[ becomes ]10,20[ and
    // then [11,19]; closing the ends first would give 2 and 1, an empty interval.
    interval.lower = scale_bound(interval.lower, factor);
    if (interval.upper) interval.upper = scale_bound(*interval.upper, factor);
    if (!options.discrete_time) return interval;
    interval.lower = make_discrete(interval.lower, 1, flags, err);
    if (interval.upper) interval.upper = make_discrete(*interval.upper, -1, flags, err);
  } catch (const BoundOverflow&) {
    err << "time bound out of range for transition " << quote_name(t.name) << '\n';
    err.flush();
    throw Bye{};
  }
  // Reached only in discrete time, where closing open ends can cross them: ]2,3[ gives lower 3 and
  // upper 2. An interval without an upper bound cannot become empty.
  if (interval.upper && bound_value(*interval.upper) < bound_value(interval.lower)) {
    write_line(err, "empty discrete time interval for some transition ");
    throw Bye{};
  }
  return interval;
}

}  // namespace

std::vector<TimeInterval> prepare_intervals(std::span<NetNode* const> transitions,
                                            const PrepareOptions& options, NetFlags& flags,
                                            std::ostream& err) {
  // Returning here means that neither the scale nor the discrete-time option touches the intervals
  // once time is forgotten.
  if (options.forget_time) return forget_intervals(transitions, flags, err);
  std::vector<TimeInterval> intervals;
  intervals.reserve(transitions.size());
  for (const NetNode* t : transitions) intervals.push_back(prepare_interval(*t, options, flags, err));
  return intervals;
}

}  // namespace vesk
