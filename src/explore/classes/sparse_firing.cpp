#include "explore/classes/sparse_firing.hpp"

#include <algorithm>

#include "net/conditions.hpp"
#include "net/failures.hpp"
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

namespace {

// From L (out.staying) and the transitions enabled in M + change(t)
// (out.enabled_after): the guards, then R and N.
void finish_firing(const FiringContext& context, std::span<const TransitionIndex> transitions,
                   TransitionIndex t, SparseFiring& out, const DataFiring* data) {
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

}  // namespace

void fire_transition_sparse(const Net& net, const FiringContext& context, MarkingWorkspace& workspace,
                            std::span<const TransitionIndex> transitions, TransitionIndex t,
                            SparseMarkingView marking, SparseFiring& out, const DataFiring* data) {
  list_staying(net, marking, t, workspace, transitions, out.staying);
  list_enabled_after(net, marking, t, workspace, out);
  finish_firing(context, transitions, t, out, data);
}

namespace {

void build_neighbour_lists(const Net& net, const std::vector<SparseMarking>& touched,
                           const std::vector<std::vector<TransitionIndex>>& on_place,
                           std::vector<std::uint32_t>& starts, std::vector<TransitionIndex>& members,
                           std::vector<TransitionIndex>& scratch) {
  const std::size_t count = net.transition_count();
  starts.assign(1, 0);
  members.clear();
  for (std::size_t t = 0; t < count; ++t) {
    scratch.clear();
    if (t < touched.size()) {
      for (const MarkingCell& cell : touched[t]) {
        if (cell.count == 0) continue;
        const auto& watchers = on_place[static_cast<std::size_t>(cell.place)];
        scratch.insert(scratch.end(), watchers.begin(), watchers.end());
      }
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    members.insert(members.end(), scratch.begin(), scratch.end());
    starts.push_back(static_cast<std::uint32_t>(members.size()));
  }
}

// The transitions of `candidates` (ascending) whose conditions hold on dense,
// with those of `kept` (ascending, holding already) that are not candidates,
// merged in ascending order into out. An element of `kept` that is also a
// candidate is tested like the others.
void retest_merge(const Net& net, std::span<const TokenCount> dense, std::span<const TransitionIndex> kept,
                  std::span<const TransitionIndex> candidates, std::vector<TransitionIndex>& out) {
  out.clear();
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < kept.size() || k < candidates.size()) {
    if (k == candidates.size() || (i < kept.size() && kept[i] < candidates[k])) {
      out.push_back(kept[i++]);
      continue;
    }
    const TransitionIndex u = candidates[k++];
    if (i < kept.size() && kept[i] == u) ++i;
    if (conditions_hold(net.input_conditions[static_cast<std::size_t>(u)], dense)) out.push_back(u);
  }
}

}  // namespace

FiringNeighbours::FiringNeighbours(const Net& net) {
  std::vector<std::vector<TransitionIndex>> on_place(net.place_count());
  for (std::size_t u = 0; u < net.transition_count(); ++u) {
    for (const InputCondition& c : net.input_conditions[u]) {
      auto& watchers = on_place[static_cast<std::size_t>(c.place)];
      if (watchers.empty() || watchers.back() != static_cast<TransitionIndex>(u)) {
        watchers.push_back(static_cast<TransitionIndex>(u));
      }
    }
  }
  std::vector<TransitionIndex> scratch;
  build_neighbour_lists(net, net.pre, on_place, consumed_.starts, consumed_.members, scratch);
  build_neighbour_lists(net, net.delta, on_place, changed_.starts, changed_.members, scratch);
}

void fire_transition_from_enabled(const Net& net, const FiringNeighbours& neighbours,
                                  const FiringContext& context, MarkingWorkspace& workspace,
                                  std::span<const TransitionIndex> transitions,
                                  std::span<const TransitionIndex> enabled, TransitionIndex t,
                                  SparseMarkingView marking, SparseFiring& out, const DataFiring* data) {
  load_dense_marking(workspace, marking);
  TokenCount* const dense = workspace.dense.data();
  const std::span<const TokenCount> view(dense, static_cast<std::size_t>(workspace.place_count));
  const auto fired = static_cast<std::size_t>(t);
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  // L: a transition of T that t's consumption leaves alone still holds.
  const std::span<const TransitionIndex> consumed = neighbours.consumed(t);
  out.staying.clear();
  std::size_t k = 0;
  for (const TransitionIndex u : transitions) {
    while (k < consumed.size() && consumed[k] < u) ++k;
    if (k < consumed.size() && consumed[k] == u &&
        !conditions_hold(net.input_conditions[static_cast<std::size_t>(u)], view)) {
      continue;
    }
    out.staying.push_back(u);
  }
  // M + change(t): the consumption given back, then the change.
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] += cell.count;
  for (const MarkingCell& cell : net.delta[fired]) {
    TokenCount& count = dense[static_cast<std::size_t>(cell.place)];
    if (__builtin_add_overflow(count, cell.count, &count)) throw CountOverflow{cell.place};
  }
  retest_merge(net, view, enabled, neighbours.changed(t), out.enabled_after);
  finish_firing(context, transitions, t, out, data);
}

std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking, TransitionIndex t,
                                            TokenCount bound, SparseMarking& out) {
  return add_marking_delta_bounded(net.delta[static_cast<std::size_t>(t)], marking, bound, out);
}

}  // namespace vesk::classes
