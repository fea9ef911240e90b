// Enabling tests on the analysed net: the conditions of each transition are
// evaluated on the dense copy of the marking in the construction's workspace.
#include <algorithm>

#include "net/conditions.hpp"
#include "net/marking.hpp"
#include "net/net.hpp"

namespace vesk {

namespace {

// The same indices are used on the net's condition lists, which therefore need an entry for each
// transition name.
TransitionIndex transition_count(const Net& net) {
  return static_cast<TransitionIndex>(net.transition_names.size());
}

// The dense vector may be longer than place_count, and load_dense_marking leaves the entries
// beyond it untouched, so they are cut off here. The marking has to be loaded first.
std::span<const TokenCount> dense_of(const MarkingWorkspace& workspace) {
  return std::span<const TokenCount>(workspace.dense).first(static_cast<std::size_t>(workspace.place_count));
}

}  // namespace

// Tests stopwatch_conditions, whereas the listing functions below test input_conditions.
bool expand_sparse_marking(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                           TransitionIndex t) {
  load_dense_marking(workspace, marking);
  return conditions_hold(net.stopwatch_conditions[static_cast<std::size_t>(t)], dense_of(workspace));
}

void list_enabled_transitions_plain(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                                    std::vector<TransitionIndex>& out) {
  load_dense_marking(workspace, marking);
  const auto dense = dense_of(workspace);
  out.clear();
  const TransitionIndex n = transition_count(net);
  for (TransitionIndex t = 0; t < n; ++t) {
    if (conditions_hold(net.input_conditions[static_cast<std::size_t>(t)], dense)) {
      out.push_back(t);
    }
  }
}

std::vector<TransitionIndex> list_enabled_transitions_plain(const Net& net, MarkingWorkspace& workspace,
                                                            SparseMarkingView marking) {
  std::vector<TransitionIndex> out;
  list_enabled_transitions_plain(net, workspace, marking, out);
  return out;
}

EnablingOutcome list_enabled_transitions(const Net& net, const EnablingLimits& limits,
                                         MarkingWorkspace& workspace, SparseMarkingView marking,
                                         std::vector<TransitionIndex>& out) {
  // With neither limit set no degree is needed, so the plain yes-or-no test is enough.
  if (limits.multienabledness <= 0 && limits.min_enabled <= 0) {
    list_enabled_transitions_plain(net, workspace, marking, out);
    return {};
  }
  load_dense_marking(workspace, marking);
  const auto dense = dense_of(workspace);
  out.clear();
  // The transitions are scanned from the highest index down, so the one
  // reported for -m is the highest whose degree is too large.
  const TransitionIndex n = transition_count(net);
  // The decrement happens inside the test, so with n = 3 the body sees 2, 1, 0, and a net without
  // transitions is skipped.
  for (TransitionIndex t = n; t-- > 0;) {
    const std::int32_t degree = enabling_degree(net.input_conditions[static_cast<std::size_t>(t)], dense);
    // Degree 0 means not enabled, so the transition is neither listed nor counted for min_enabled.
    if (degree == 0) continue;
    // Returning at once makes this outcome win over too_few_enabled. A degree equal to the limit
    // passes.
    if (limits.multienabledness > 0 && degree > limits.multienabledness) {
      return {EnablingStatus::multienabledness_overflow, t};
    }
    out.push_back(t);
  }
  if (limits.min_enabled > 0 && static_cast<std::int64_t>(out.size()) < limits.min_enabled) {
    return {EnablingStatus::too_few_enabled, -1};
  }
  // The downward scan collected descending indices, and callers expect ascending ones.
  std::reverse(out.begin(), out.end());
  return {};
}

}  // namespace vesk
