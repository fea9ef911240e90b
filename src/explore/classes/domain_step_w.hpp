#pragma once
// The timing half of the firing-domain successors: -W (and -M, -Wm, -Mm) in
// the integer form, -Ws (with or without multi-enabledness) in the
// time-bound form, where every bound keeps its open bit: whether transition t
// of a class can fire first, and the packed firing domain of the class that
// firing t reaches.
//
// With x the firing times of the class and p the row of t, t can fire first
// when x_i - x_p may be 0 or more for every other row i. The successor's
// variables are x_u' = x_u - x_p for the persistent transitions u and fresh
// static (or data-module) intervals for the newly enabled ones; its bounds
// and differences come straight from the parent's closed domain, with no
// closure run on the result. Under multi-enabledness a transition may occupy
// several rows; the first of them fires.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "explore/classes/firing_domain.hpp"
#include "explore/classes/initial_domain.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

// Where a variable of the successor comes from.
struct OriginEntry {
  std::int32_t old_position = -1;  // persistent: its row in the parent; newly enabled: -1
  FiringInterval interval;         // newly enabled: its firing interval
  bool is_persistent() const { return old_position >= 0; }
};

// One entry per element of successor_transitions (T', the merge of the
// persistent transitions Ptr and the newly enabled ones N), into out: x is
// persistent when it heads what remains of Ptr (the entry is then the head of
// the parallel positions P), else it takes the interval of the head of N
// (entry_interval with the data word, in the words of Form). Lists that do
// not pair are an internal error.
template <class Form>
void successor_entries(std::span<const std::int32_t> persistent_positions,
                       std::span<const TransitionIndex> successor_transitions,
                       std::span<const TransitionIndex> persistent_transitions,
                       std::span<const TransitionIndex> newly_enabled, const Net& net,
                       const DynamicTiming& timing, DataWord data, std::vector<OriginEntry>& out);

inline void successor_entries_W(std::span<const std::int32_t> persistent_positions,
                                std::span<const TransitionIndex> successor_transitions,
                                std::span<const TransitionIndex> persistent_transitions,
                                std::span<const TransitionIndex> newly_enabled, const Net& net,
                                const DynamicTiming& timing, DataWord data, std::vector<OriginEntry>& out) {
  successor_entries<IntegerBounds>(persistent_positions, successor_transitions, persistent_transitions,
                                   newly_enabled, net, timing, data, out);
}

// The precedence and the static bounds of a row's transition, for the
// clock-space rules.
struct RowTiming {
  bool precedence = false;
  BoundWord lower = 0;
  BoundWord upper = 0;
};

// Reused from one successor to the next.
struct StepScratch {
  FiringDomain parent;
  FiringDomain successor;
  std::vector<std::int32_t> disabled_positions;
  std::vector<TransitionIndex> transitions;  // the successor's, T'
  std::vector<OriginEntry> origins;
  FiringDomain relaxed;  // the clock-space rules' relaxed successor
  PackedBuffer packed;
  std::vector<std::uint32_t> row_keys;  // per parent row, its first listed entry
  std::vector<RowTiming> row_timing;    // per parent row
};

// The first row of t in transitions; InternalError when t has none.
std::size_t position_of(std::span<const TransitionIndex> transitions, TransitionIndex t);

[[noreturn]] void raise_missing_disabled_row();

// Pdis (the rows of `disabled`, each matched to the first free row of its
// transition), P (the other rows but p) and T' = merge(N, Ptr), with the
// origins of T', in one merge, for the
// steps that make them on every successor (four passes over short lists
// cost a tenth of the multi-enabled step): scratch.transitions (T') and
// scratch.origins, with scratch.disabled_positions when record_disabled, where a persistent row keeps
// its position and a newly enabled x gets fresh_entry(x), in T''s order.
// The rows of `transitions` but p; the newly enabled instances of a
// transition come after its persistent ones.
template <bool record_disabled, class FreshEntry>
void merge_persistent_rows(std::span<const TransitionIndex> transitions, std::size_t p,
                           std::span<const TransitionIndex> disabled,
                           std::span<const TransitionIndex> newly_enabled, StepScratch& scratch,
                           FreshEntry&& fresh_entry) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  const std::size_t n = transitions.size();
  std::size_t g = 0;
  std::size_t j = 0;
  if constexpr (record_disabled) scratch.disabled_positions.clear();
  // The row of the next disabled instance: the first row not yet taken that
  // holds its transition.
  const auto next_gone = [&]() -> std::size_t {
    if (g == disabled.size()) return none;
    const TransitionIndex x = disabled[g++];
    while (j < n && transitions[j] < x) ++j;
    if (j == n) raise_missing_disabled_row();
    if constexpr (record_disabled) scratch.disabled_positions.push_back(static_cast<std::int32_t>(j));
    return j++;
  };
  scratch.transitions.clear();
  scratch.origins.clear();
  std::size_t f = 0;
  const auto fresh = [&](TransitionIndex x) {
    scratch.transitions.push_back(x);
    scratch.origins.push_back(fresh_entry(x));
  };
  std::size_t gone = next_gone();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == gone) {
      gone = next_gone();
      continue;
    }
    if (i == p) continue;
    const TransitionIndex u = transitions[i];
    for (; f < newly_enabled.size() && newly_enabled[f] < u; ++f) fresh(newly_enabled[f]);
    scratch.transitions.push_back(u);
    scratch.origins.push_back(OriginEntry{static_cast<std::int32_t>(i), {}});
  }
  for (; f < newly_enabled.size(); ++f) fresh(newly_enabled[f]);
}

// Pre: parent is the packed form of a closed domain; t is one of its
// transitions (InternalError otherwise); disabled (R) and newly_enabled (N)
// are ascending, R contained in the parent's transitions as a multiset, as
// fire_transition_sparse or fire_transition_multi make them.
// Post: none when t cannot fire first (in the time-bound form an entry
// x_i - x_p < 0 blocks it too); else the successor's packed domain, closed
// when no persistent transition is dynamic, its words in scratch.packed and
// its transitions in scratch.transitions (valid until the next call with this
// scratch). A dynamic persistent transition leaves the step with closed
// bounds.
// Raises Undef for a dynamic persistent transition whose bound or difference
// is infinite, BoundOverflow for a bound leaving the 30-bit range, and as
// entry_interval does for a newly enabled transition.
template <class Form>
std::optional<PackedDomain> successor_domain(std::span<const TransitionIndex> newly_enabled,
                                             const PackedDomain& parent, TransitionIndex t, const Net& net,
                                             std::span<const TransitionIndex> disabled,
                                             const DynamicTiming& timing, DataWord data,
                                             StepScratch& scratch);

// The same step from the firing's other lists, for classes whose transitions
// are each enabled once: L (staying, ascending, each element a transition of
// the parent) and the transitions enabled after the firing (ascending,
// holding every element of L but t), which are the successor's transitions.
template <class Form>
std::optional<PackedDomain> successor_domain_after(std::span<const TransitionIndex> staying,
                                                   std::span<const TransitionIndex> enabled_after,
                                                   const PackedDomain& parent, TransitionIndex t,
                                                   const Net& net, const DynamicTiming& timing, DataWord data,
                                                   StepScratch& scratch);

inline std::optional<PackedDomain> successor_domain_W(std::span<const TransitionIndex> newly_enabled,
                                                      const PackedDomain& parent, TransitionIndex t,
                                                      const Net& net,
                                                      std::span<const TransitionIndex> disabled,
                                                      const DynamicTiming& timing, DataWord data,
                                                      StepScratch& scratch) {
  return successor_domain<IntegerBounds>(newly_enabled, parent, t, net, disabled, timing, data, scratch);
}
inline std::optional<PackedDomain> successor_domain_Ws(std::span<const TransitionIndex> newly_enabled,
                                                       const PackedDomain& parent, TransitionIndex t,
                                                       const Net& net,
                                                       std::span<const TransitionIndex> disabled,
                                                       const DynamicTiming& timing, DataWord data,
                                                       StepScratch& scratch) {
  return successor_domain<TimeBounds>(newly_enabled, parent, t, net, disabled, timing, data, scratch);
}

}  // namespace vesk::classes
