#pragma once
// Multi-enabledness (-Wm, -Mm, and -Ws reached from them): a transition that
// a marking enables k times at once is k instances, each with its own row in
// the class's firing domain. A class's transitions then list each transition
// once per instance, ascending, the instances of one transition side by side
// (the older ones first).
//
// The degree counts instances by consumed weight: a condition that holds
// allows count div consumed instances (any number when it consumes nothing),
// and the degree is the least of these; -1 when nothing is consumed at all.
// The starts refuse such transitions before any degree is taken.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "explore/classes/sparse_firing.hpp"
#include "net/conditions.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

// The degree of a transition with these conditions (ascending places, one per
// place) at a sparse marking: 0 when a condition fails (too few tokens, or an
// inhibitor reached), else as above. Allocates nothing.
std::int32_t enabling_degree(std::span<const InputCondition> conditions, SparseMarkingView marking);

// The degree of every transition of the net at the marking, by index, into
// out, tested on the dense work array (sized to the net's places when it is
// not). With a -m limit above 0: the first transition, in index order, whose
// degree exceeds it (out is then unspecified).
[[nodiscard]] std::optional<TransitionIndex> list_enabling_degrees(const Net& net, SparseMarkingView marking,
                                                                   std::int32_t limit,
                                                                   MarkingWorkspace& workspace,
                                                                   std::vector<std::int32_t>& out);

// The instance list of the degrees (transition u degree[u] times, ascending),
// into out. An unbounded degree is an internal error.
void expand_by_degree(std::span<const std::int32_t> degrees, std::vector<TransitionIndex>& out);

struct MultiFiring {
  std::vector<TransitionIndex> disabled;       // D: the class's instances that do not persist
  std::vector<TransitionIndex> newly_enabled;  // N: the instances that start afresh
  // Work buffers.
  SparseMarking successor;            // M + change(t), unbounded
  SparseMarking intermediate;         // M minus t's consumption
  std::vector<std::int32_t> after;    // degrees at the successor
  std::vector<std::int32_t> staying;  // degrees at the intermediate marking
  std::vector<std::int32_t> held;     // instances in the class
};

struct MultiEnablingContext {
  std::int32_t limit = 0;       // -m; 0: none
  bool inhibitor_arcs = false;  // some condition carries a limit (not after -inh)
};

// The untimed half of firing one instance of t (an element of the class's
// transitions) from marking M. With c'(u), ci(u) and a(u) the instances of u
// at M + change(t), at M minus t's consumption (with inhibitor arcs only
// for the transitions of the class) and in the class:
//   N(u) = max(0, c'(u) - ci(u)),   D(u) = max(0, a(u) - ci(u)) + max(0, ci(u) - c'(u)),
// written out as ascending instance lists. The fired instance is among the
// disabled ones. No -b test (successor_marking makes it). Returns the first
// transition whose degree exceeds a positive -m limit, at M + change(t) and
// then at the intermediate marking (the lists are then unspecified). Raises
// CountOverflow when a count leaves the int32 range.
[[nodiscard]] std::optional<TransitionIndex> fire_transition_multi(
    const Net& net, std::span<const TransitionIndex> transitions, SparseMarkingView marking,
    TransitionIndex t, const MultiEnablingContext& context, MarkingWorkspace& workspace, MultiFiring& out);

// The same, from the class's instance list: only the transitions whose
// conditions t's firing touches (FiringNeighbours) get their degrees taken
// again; every other transition keeps as many instances as the class holds,
// the class's instances being the degrees of its marking. Same results.
[[nodiscard]] std::optional<TransitionIndex> fire_transition_multi_from_enabled(
    const Net& net, const FiringNeighbours& neighbours, std::span<const TransitionIndex> transitions,
    SparseMarkingView marking, TransitionIndex t, const MultiEnablingContext& context,
    MarkingWorkspace& workspace, MultiFiring& out);

// The same with M already in the workspace's dense array (sized to the
// net's places), where it is left again, a limit found included.
[[nodiscard]] std::optional<TransitionIndex> fire_transition_multi_from_loaded(
    const Net& net, const FiringNeighbours& neighbours, std::span<const TransitionIndex> transitions,
    TransitionIndex t, const MultiEnablingContext& context, MarkingWorkspace& workspace, MultiFiring& out);

}  // namespace vesk::classes
