#include "explore/classes/sparse_firing.hpp"

#include "net/conditions.hpp"
#include "net/list_helpers.hpp"
#include "net/net.hpp"

namespace vesk::classes {

namespace {

// Steps common to both entry points: the elements of T enabled in M minus
// t's consumption, tested on the dense work array.
void list_staying(const Net& net, SparseMarkingView marking, TransitionIndex t, MarkingWorkspace& workspace,
                  std::span<const TransitionIndex> transitions, std::vector<TransitionIndex>& out) {
  load_dense_marking(workspace, marking);
  for (const MarkingCell& cell : net.pre[static_cast<std::size_t>(t)]) {
    workspace.dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  }
  const std::span<const TokenCount> dense =
      std::span<const TokenCount>(workspace.dense).first(static_cast<std::size_t>(workspace.place_count));
  out.clear();
  for (const TransitionIndex u : transitions) {
    if (conditions_hold(net.input_conditions[static_cast<std::size_t>(u)], dense)) out.push_back(u);
  }
}

// Keeps the elements of `staying` that occur in the ascending `enabled`.
void keep_enabled(std::vector<TransitionIndex>& staying, std::span<const TransitionIndex> enabled) {
  std::size_t kept = 0;
  std::size_t j = 0;
  for (const TransitionIndex u : staying) {
    while (j < enabled.size() && enabled[j] < u) ++j;
    if (j < enabled.size() && enabled[j] == u) staying[kept++] = u;
  }
  staying.resize(kept);
}

void list_enabled_after(const Net& net, SparseMarkingView marking, TransitionIndex t,
                        MarkingWorkspace& workspace, SparseFiring& work) {
  merge_sparse_sum(net.delta[static_cast<std::size_t>(t)], marking, work.successor);
  list_enabled_transitions_plain(net, workspace, work.successor, work.enabled_after);
}

}  // namespace

void marking_minus_pre(const Net& net, SparseMarkingView marking, TransitionIndex t,
                       const FiringContext& context, MarkingWorkspace& workspace,
                       std::span<const TransitionIndex> transitions, SparseFiring& work) {
  list_staying(net, marking, t, workspace, transitions, work.staying);
  if (!context.inhibitor_arcs) return;
  list_enabled_after(net, marking, t, workspace, work);
  keep_enabled(work.staying, work.enabled_after);
}

void fire_transition_sparse(const Net& net, const FiringContext& context, MarkingWorkspace& workspace,
                            std::span<const TransitionIndex> transitions, TransitionIndex t,
                            SparseMarkingView marking, SparseFiring& out, const DataFiring* data) {
  list_staying(net, marking, t, workspace, transitions, out.staying);
  list_enabled_after(net, marking, t, workspace, out);
  if (data != nullptr) {
    const DataModuleBinding& module = *data->module;
    std::erase_if(out.enabled_after, [&](TransitionIndex u) {
      return !module.admits(static_cast<std::size_t>(u), data->after);
    });
    std::erase_if(out.staying, [&](TransitionIndex u) {
      const auto at = static_cast<std::size_t>(u);
      return !module.admits(at, data->before) || !module.independent(at, static_cast<std::size_t>(t));
    });
  }
  if (context.inhibitor_arcs || data != nullptr) keep_enabled(out.staying, out.enabled_after);
  out.newly_enabled.clear();
  std::size_t j = 0;
  for (const TransitionIndex e : out.enabled_after) {
    while (j < out.staying.size() && out.staying[j] < e) ++j;
    const bool persistent_candidate = j < out.staying.size() && out.staying[j] == e;
    if (e == t || !persistent_candidate) out.newly_enabled.push_back(e);
  }
  subtract_sorted_int_lists(out.staying, transitions, out.disabled);
}

std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking, TransitionIndex t,
                                            TokenCount bound, SparseMarking& out) {
  return add_marking_delta_bounded(net.delta[static_cast<std::size_t>(t)], marking, bound, out);
}

}  // namespace vesk::classes
