/*
 * Works out which moves a timed state allows and builds the state each move leads to. Both
 * essential_moves overloads turn static bounds and clocks into earliest delays and remaining
 * times, then drop the firings that priorities withhold. fire_after_delay splits a firing into an
 * untimed half (marking, word, enabled list, clock origins), kept in SuccessorScratch, and a timed
 * half, write_clocks, that is run again for each delay. Clock arrays run parallel to the ascending
 * enabled lists, so one position serves for both.
 */
#include "explore/essential/essential_steps.hpp"

#include <algorithm>
#include <limits>

#include "net/failures.hpp"
#include "net/list_helpers.hpp"
#include "net/net.hpp"
#include "net/time_bound.hpp"

namespace vesk::essential {

namespace {

struct StaticBounds {
  std::int32_t lower = 0;
  std::optional<std::int32_t> upper;
};

StaticBounds static_bounds(const Net& net, const StaticBoundTable* table, TransitionIndex t) {
  if (table != nullptr) {
    StaticBounds b{table->lower(t), std::nullopt};
    // The bounded test has to come first: for an unbounded transition table->upper would answer
    // its default 0, which reads as a deadline.
    if (table->bounded(t)) b.upper = table->upper(t);
    return b;
  }
  const TimeInterval& interval = net.intervals[static_cast<std::size_t>(t)];
  StaticBounds b{closed_bound_value(interval.lower), std::nullopt};
  if (interval.upper) b.upper = closed_bound_value(*interval.upper);
  return b;
}

// A missing or short row counts as unrelated. A negative index becomes a huge one in the cast and
// answers false too.
bool relation_entry(const TransitionRelation& relation, TransitionIndex t, TransitionIndex u) {
  const auto row = static_cast<std::size_t>(t);
  if (row >= relation.size()) return false;
  const auto column = static_cast<std::size_t>(u);
  return column < relation[row].size() && relation[row][column] != 0;
}

// Needs enabled in ascending order. In {2, 5, 9} transition 5 is at position 1, while 6 lands on
// the 9 and throws instead of giving a wrong position.
std::size_t position_of(std::span<const TransitionIndex> enabled, TransitionIndex t) {
  const auto at = std::lower_bound(enabled.begin(), enabled.end(), t);
  if (at == enabled.end() || *at != t) {
    throw InternalError("fired transition not enabled in its state, please report it");
  }
  return static_cast<std::size_t>(at - enabled.begin());
}

// A running clock c after d units: c + d, capped at the static lower bound
// when the interval has no upper bound.
std::int32_t grown_clock(const Net& net, TransitionIndex u, std::int32_t c, std::int32_t d) {
  const TimeInterval& interval = net.intervals[static_cast<std::size_t>(u)];
  const auto grown = static_cast<std::int32_t>(std::int64_t{c} + d);
  // With an upper bound the exact clock matters, because the remaining time is computed from it.
  // Without one, lower bound 3, clock 2 and d = 5 give 3 rather than 7, and the earliest delay is
  // 0 either way.
  if (interval.upper) return grown;
  return std::min(closed_bound_value(interval.lower), grown);
}

// Reads the old clocks through scratch.origins and overwrites only scratch.clocks, so it can be
// repeated with other delays. The state must be the one whose enabled list the origins index.
void write_clocks(const Net& net, const TimedView& state, std::int32_t d, SuccessorScratch& scratch) {
  scratch.clocks.resize(scratch.enabled.size());
  for (std::size_t i = 0; i < scratch.clocks.size(); ++i) {
    const std::optional<std::int32_t>& j = scratch.origins[i];
    if (!j) {
      scratch.clocks[i] = 0;
      continue;
    }
    const auto at = static_cast<std::size_t>(*j);
    scratch.clocks[i] = grown_clock(net, state.enabled[at], state.clocks[at], d);
  }
}

}  // namespace

StaticBoundTable::StaticBoundTable(const Net& net) {
  entries_.reserve(net.intervals.size());
  for (const TimeInterval& interval : net.intervals) {
    Entry e;
    // Infinite bounds are recorded as flags, not converted, so building the table raises no Undef
    // for a transition whose value may not be needed.
    e.lower_finite = !is_infinite_bound(interval.lower);
    if (e.lower_finite) e.lower = closed_bound_value(interval.lower);
    e.bounded = interval.upper.has_value();
    if (e.bounded) {
      e.upper_finite = !is_infinite_bound(*interval.upper);
      if (e.upper_finite) e.upper = closed_bound_value(*interval.upper);
    }
    entries_.push_back(e);
    // One such transition switches off the caps_ shortcut for the whole table; grown then asks
    // lower, which raises Undef for the transitions concerned.
    if (!e.bounded && !e.lower_finite) caps_defined_ = false;
    // The largest int32 makes the min in grown leave bounded clocks alone, which saves a branch on
    // bounded.
    caps_.push_back(e.bounded ? std::numeric_limits<std::int32_t>::max() : e.lower);
  }
}

// The withheld transition picks the row, the withholding one the column. Timing is not looked at:
// callers first check that u can fire at the delay in question.
bool withholds(const Net& net, TransitionIndex t, TransitionIndex u, bool disabling_blocks) {
  return relation_entry(net.priority_relation, t, u) ||
         (disabling_blocks && relation_entry(net.disabling_relation, t, u));
}

// Intervals [2, 5] and [0, 3], both with clock 1, give earliest delays 1 and 0 and remaining times
// 4 and 2, so a = 0 and b = 2.
void step_window(std::span<const TransitionIndex> enabled, std::span<const std::int32_t> clocks,
                 const Net& net, StepWindow& out) {
  out.entries.clear();
  out.a = 0;
  out.b.reset();
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    const StaticBounds bounds = static_bounds(net, nullptr, enabled[i]);
    const std::int32_t earliest = std::max(bounds.lower - clocks[i], 0);
    out.entries.push_back(WindowEntry{enabled[i], earliest});
    // The first entry sets a unconditionally, since no earliest delay could be below its initial
    // 0.
    if (i == 0 || earliest < out.a) out.a = earliest;
    if (bounds.upper) {
      const std::int32_t remaining = *bounds.upper - clocks[i];
      if (remaining >= 0 && (!out.b || remaining < *out.b)) out.b = remaining;
    }
  }
}

void immediate_transitions(const StepWindow& window, std::vector<TransitionIndex>& out) {
  out.clear();
  for (const WindowEntry& e : window.entries) {
    if (e.earliest == 0) out.push_back(e.transition);
  }
}

// Three passes: earliest delays and deadline, then the delay from which each transition is
// withheld, then the delays left over. Intervals [1, 4] and [2, 3] with clocks 0 have deadline 3,
// so without priorities the first gets delays 1, 2, 3 and the second 2, 3.
void essential_moves(const Net& net, const TimedView& state, const MoveSettings& settings,
                     MoveScratch& scratch, std::vector<EssentialMove>& out) {
  out.clear();
  const std::size_t n = state.enabled.size();
  std::vector<std::int32_t>& earliest = scratch.earliest;
  earliest.resize(n);
  std::int32_t largest_earliest = 0;
  std::optional<std::int32_t> smallest_remaining;
  for (std::size_t i = 0; i < n; ++i) {
    const StaticBounds bounds = static_bounds(net, settings.bounds, state.enabled[i]);
    earliest[i] = std::max(bounds.lower - state.clocks[i], 0);
    largest_earliest = std::max(largest_earliest, earliest[i]);
    if (bounds.upper) {
      const std::int32_t remaining = *bounds.upper - state.clocks[i];
      if (remaining >= 0 && (!smallest_remaining || remaining < *smallest_remaining)) {
        smallest_remaining = remaining;
      }
    }
  }
  // With no remaining time to limit it, waiting is cut at the largest earliest delay, so the list
  // stays finite and each transition still reaches its earliest delay.
  const std::int32_t deadline = smallest_remaining.value_or(largest_earliest);
  // A move (t, d) is withheld when a transition withholding t has a move of
  // delay d: from the earliest delay of such a transition on.
  std::vector<std::int32_t>& withheld_from = scratch.withheld_from;
  withheld_from.assign(n, std::numeric_limits<std::int32_t>::max());
  if (settings.priorities) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        // A transition that cannot fire by the deadline has no move and withholds nothing. One
        // that is itself withheld still counts, since only its earliest delay is examined.
        if (j == i || earliest[j] > deadline) continue;
        if (withholds(net, state.enabled[i], state.enabled[j], settings.disabling_blocks)) {
          withheld_from[i] = std::min(withheld_from[i], earliest[j]);
        }
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Both limits are inclusive, hence the minus 1. With deadline 3 and withheld_from 2, an
    // earliest delay of 1 leaves only delay 1, and an earliest delay of 2 leaves no move.
    const std::int32_t last = std::min(deadline, withheld_from[i] - 1);
    for (std::int32_t d = earliest[i]; d <= last; ++d) out.push_back(EssentialMove{state.enabled[i], d});
  }
}

// A step is one integer: -3 lets three units pass, 3 fires transition 3. essential_successor
// decodes it by the same sign rule.
void essential_moves(const Net& net, const TimedView& state, const MoveSettings& settings,
                     MoveScratch& scratch, std::vector<EssentialStep>& out) {
  out.clear();
  // Without this return an empty window, having no b, would offer a unit delay in a state with no
  // clock to advance.
  if (state.enabled.empty()) return;
  StepWindow& window = scratch.window;
  step_window(state.enabled, state.clocks, net, window);
  // Nothing can fire sooner, so the whole wait is a single step and the only one. With unit_delays
  // the code goes on, finds no immediate transition and offers at most the unit delay.
  if (window.a > 0 && !settings.unit_delays) {
    out.push_back(-window.a);
    return;
  }
  if (!window.b || *window.b > 0) out.push_back(-1);
  immediate_transitions(window, scratch.immediate);
  for (const TransitionIndex x : scratch.immediate) {
    bool withheld = false;
    if (settings.priorities) {
      // Only immediate transitions are asked, so one of higher priority that must still wait does
      // not hold x back.
      for (const TransitionIndex y : scratch.immediate) {
        if (y != x && withholds(net, x, y, settings.disabling_blocks)) {
          withheld = true;
          break;
        }
      }
    }
    if (!withheld) out.push_back(x);
  }
}

// One cursor suffices because both lists ascend. Successor {1, 4, 7} with persistent {1, 7} at
// positions {0, 2} gives 0, none, 2.
void clock_origins(std::span<const TransitionIndex> successor, std::span<const TransitionIndex> persistent,
                   std::span<const std::int32_t> persistent_positions,
                   std::vector<std::optional<std::int32_t>>& out) {
  out.clear();
  std::size_t kept = 0;
  for (const TransitionIndex x : successor) {
    if (kept < persistent.size() && persistent[kept] == x) {
      out.emplace_back(persistent_positions[kept++]);
    } else {
      out.emplace_back(std::nullopt);
    }
  }
  // A persistent transition absent from successor stalls the cursor, and those after it would
  // wrongly restart at 0; the leftover reveals this.
  if (kept != persistent.size()) {
    throw InternalError("persistent transitions missing from a successor, please report it");
  }
}

// fired_state is cleared before the untimed parts change and set again only when they are
// complete, so an early return or an exception cannot leave a half-built firing that looks
// reusable.
std::optional<PlaceIndex> fire_after_delay(const Net& net, const TimedView& state, TransitionIndex t,
                                           std::int32_t d, const SuccessorSettings& settings,
                                           MarkingWorkspace& workspace, SuccessorScratch& scratch) {
  // no_state is excluded because two different unstored states would compare equal and share a
  // result.
  const bool same_firing =
      state.state != no_state && state.state == scratch.fired_state && t == scratch.fired_transition;
  if (!same_firing) {
    scratch.fired_state = no_state;
    // The bound first: a firing past it never reaches the module.
    if (const auto place =
            classes::successor_marking(net, state.marking, t, settings.marking_bound, scratch.marking)) {
      return place;
    }
  }
  classes::DataFiring data;
  if (settings.module != nullptr) data = classes::data_firing(*settings.module, t, state.data);
  // State and transition fix the marking, so only the word can differ between calls. If it does,
  // the marking is kept and the rest is rebuilt.
  if (same_firing && (settings.module == nullptr || data.after == scratch.data)) {
    write_clocks(net, state, d, scratch);
    return std::nullopt;
  }
  scratch.fired_state = no_state;
  scratch.data = data.after;
  const std::span<const TransitionIndex> enabled = state.enabled;
  if (settings.module == nullptr && settings.neighbours != nullptr) {
    // A state of a marking holds every transition the marking enables.
    classes::fire_transition_from_enabled(net, *settings.neighbours, settings.firing, workspace, enabled,
                                          enabled, t, state.marking, scratch.firing);
  } else {
    classes::fire_transition_sparse(net, settings.firing, workspace, enabled, t, state.marking,
                                    scratch.firing, settings.module != nullptr ? &data : nullptr);
  }
  const std::size_t k = position_of(enabled, t);
  positions_of_sorted_sublist(0, scratch.firing.disabled, enabled, scratch.disabled_positions);
  scratch.persistent_positions.clear();
  scratch.persistent.clear();
  std::size_t next_disabled = 0;
  const std::vector<std::int32_t>& gone = scratch.disabled_positions;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    // Tested before t, so that the cursor also moves on when t itself is among the disabled.
    if (next_disabled < gone.size() && static_cast<std::size_t>(gone[next_disabled]) == i) {
      ++next_disabled;
      continue;
    }
    // The fired transition loses its clock even if it was not listed as disabled.
    if (i == k) continue;
    scratch.persistent_positions.push_back(static_cast<std::int32_t>(i));
    scratch.persistent.push_back(enabled[i]);
  }
  merge_sorted_int_lists(scratch.firing.newly_enabled, scratch.persistent, scratch.enabled);
  clock_origins(scratch.enabled, scratch.persistent, scratch.persistent_positions, scratch.origins);
  scratch.fired_state = state.state;
  scratch.fired_transition = t;
  write_clocks(net, state, d, scratch);
  return std::nullopt;
}

void clocks_after_firing(const StaticBoundTable& bounds, const TimedView& state,
                         std::span<const TransitionIndex> successor, const std::uint32_t* persistent,
                         std::int32_t d, std::vector<std::int32_t>& out) {
  out.resize(successor.size());
  const std::span<const TransitionIndex> before = state.enabled;
  std::size_t j = 0;
  for (std::size_t i = 0; i < successor.size(); ++i) {
    const TransitionIndex x = successor[i];
    while (j < before.size() && before[j] < x) ++j;
    // Being in both lists is not enough: a transition disabled and enabled again by the firing has
    // a clear bit and restarts at 0. For j = 37 this reads bit 5 of word 1.
    const bool running = j < before.size() && before[j] == x && ((persistent[j >> 5] >> (j & 31)) & 1u) != 0;
    out[i] = running ? bounds.grown(x, state.clocks[j], d) : 0;
  }
}

void clocks_after_delay(const StaticBoundTable& bounds, const TimedView& state, std::int32_t d,
                        std::vector<std::int32_t>& out) {
  out.resize(state.enabled.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = bounds.grown(state.enabled[i], state.clocks[i], d);
}

// Each transition gets its own position as origin, so write_clocks treats them all as persistent.
// Clearing fired_state keeps fire_after_delay from taking these copies for a firing.
void let_time_pass(const Net& net, const TimedView& state, std::int32_t d, SuccessorScratch& scratch) {
  scratch.fired_state = no_state;
  scratch.data = state.data;
  scratch.marking.assign(state.marking.begin(), state.marking.end());
  scratch.enabled.assign(state.enabled.begin(), state.enabled.end());
  scratch.origins.clear();
  for (std::size_t i = 0; i < state.enabled.size(); ++i) {
    scratch.origins.emplace_back(static_cast<std::int32_t>(i));
  }
  write_clocks(net, state, d, scratch);
}

std::optional<PlaceIndex> essential_successor(const Net& net, const TimedView& state,
                                              const EssentialMove& move, const SuccessorSettings& settings,
                                              MarkingWorkspace& workspace, SuccessorScratch& scratch) {
  return fire_after_delay(net, state, move.transition, move.delay, settings, workspace, scratch);
}

std::optional<PlaceIndex> essential_successor(const Net& net, const TimedView& state, EssentialStep step,
                                              const SuccessorSettings& settings, MarkingWorkspace& workspace,
                                              SuccessorScratch& scratch) {
  // Step 0 fires transition 0; it is not an empty wait. Waiting is a step of its own, so firings
  // here use delay 0.
  if (step >= 0) return fire_after_delay(net, state, step, 0, settings, workspace, scratch);
  let_time_pass(net, state, -step, scratch);
  return std::nullopt;
}

}  // namespace vesk::essential
