/*
 * Works out which transitions keep running, stop or start when a transition fires. Each route
 * first makes two ascending lists, staying (tested on M minus the consumption) and enabled_after
 * (tested on M plus the change), then filters them by guards and inhibitors, and finally splits
 * them into disabled and newly enabled. The sparse route tests the whole class and the whole net;
 * the other routes retest only the neighbours that FiringNeighbours worked out beforehand for the
 * fired transition. All routes share the dense array of the workspace, and the loaded ones need it
 * to hold M on entry and put M back before returning.
 */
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
  // The consumption taken off below is not given back, so the array holds M minus t's consumption
  // on return and must be loaded again before it can serve as M.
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
  // Filters in place: kept never passes the read position, so no element is overwritten before it
  // is read. Both lists must be ascending, since j only moves forward. For example, staying {1, 3,
  // 5} against enabled {2, 3, 5, 7} leaves {3, 5}.
  std::size_t kept = 0;
  std::size_t j = 0;
  for (const TransitionIndex u : staying) {
    while (j < enabled.size() && enabled[j] < u) ++j;
    if (j < enabled.size() && enabled[j] == u) staying[kept++] = u;
  }
  staying.resize(kept);
}

// Looks at the whole net rather than the class, because a firing can enable transitions that were
// not in T. The successor is built without a bound test.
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
  // Without inhibitors a condition only asks for enough tokens, and M + change(t) has at least as
  // many on each place as M minus t's consumption. What holds in the smaller marking therefore
  // still holds afterwards, and the second list is not needed.
  if (!context.inhibitor_arcs) return;
  list_enabled_after(net, marking, t, workspace, work);
  keep_enabled(work.staying, work.enabled_after);
}

namespace {

// The guards of a data firing on L (out.staying) and on the transitions
// enabled in M + change(t) (out.enabled_after), then L within those.
void filter_lists(const FiringContext& context, TransitionIndex t, SparseFiring& out,
                  const DataFiring* data) {
  // The two lists are judged by different words: enabled_after by the word the action gave,
  // staying by the word before it. Whether a staying transition also admits the new word is
  // settled by the intersection below, which spares asking its guard a second time.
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
  // A guard can reject the new word even when the token counts still suffice, so a data firing
  // needs this intersection without inhibitor arcs too.
  if (context.inhibitor_arcs || data != nullptr) keep_enabled(out.staying, out.enabled_after);
}

// R and N from the filtered lists.
void split_lists(std::span<const TransitionIndex> transitions, TransitionIndex t, SparseFiring& out) {
  out.newly_enabled.clear();
  std::size_t j = 0;
  for (const TransitionIndex e : out.enabled_after) {
    while (j < out.staying.size() && out.staying[j] < e) ++j;
    const bool persistent_candidate = j < out.staying.size() && out.staying[j] == e;
    // The fired transition starts afresh even when it is in staying. With T {1, 2, 4}, t 2,
    // staying {2, 4} and enabled_after {2, 4, 6}, the newly enabled are {2, 6} and the disabled
    // {1}, so t can be in the first list without being in the second.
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
  // The guards must be applied before the split, which takes both lists as final.
  filter_lists(context, t, out, data);
  split_lists(transitions, t, out);
}

namespace {

// Per transition, the union of the watcher lists that `watchers_of(cell)`
// names for each non-zero cell of its row of `touched`, ascending.
template <class WatchersOf>
void build_neighbour_lists(const Net& net, const std::vector<SparseMarking>& touched, WatchersOf&& watchers_of,
                           std::vector<std::uint32_t>& starts, std::vector<TransitionIndex>& members,
                           std::vector<TransitionIndex>& scratch) {
  const std::size_t count = net.transition_count();
  // The list of t is members from starts[t] up to starts[t + 1], so starts ends with one entry
  // more than there are transitions.
  starts.assign(1, 0);
  members.clear();
  for (std::size_t t = 0; t < count; ++t) {
    scratch.clear();
    // A transition without a row gets an empty list, but its end is still pushed below so that
    // later indices stay aligned.
    if (t < touched.size()) {
      for (const MarkingCell& cell : touched[t]) {
        if (cell.count == 0) continue;
        const std::vector<TransitionIndex>& watchers = watchers_of(cell);
        scratch.insert(scratch.end(), watchers.begin(), watchers.end());
      }
    }
    // A transition that watches two touched places is collected twice: watchers {1, 4} and {2, 4}
    // become {1, 2, 4}. The merge loops that read these lists rely on the ascending order.
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    members.insert(members.end(), scratch.begin(), scratch.end());
    starts.push_back(static_cast<std::uint32_t>(members.size()));
  }
}

// conditions_hold, inline for the loops that test the few transitions a
// firing touches.
inline bool holds_on(std::span<const InputCondition> conditions, const TokenCount* dense) {
  for (const InputCondition& c : conditions) {
    const TokenCount n = dense[static_cast<std::size_t>(c.place)];
    // An inhibitor of 0 or less means no limit. With need 1 and inhibitor 3 the condition holds at
    // 1 and 2 tokens and fails at 3.
    if (n < c.need || (c.inhibitor > 0 && n >= c.inhibitor)) return false;
  }
  return true;
}

// The transitions enabled after a firing, ascending, into out: those of
// `enabled` (holding before) that are not in `losing` (ascending: the only
// ones that may fail now) or that still hold, with those of `gaining`
// (ascending: the only ones that may hold now) that are not in `enabled`
// and hold.
void retest_merge(const Net& net, const TokenCount* dense, std::span<const TransitionIndex> enabled,
                  std::span<const TransitionIndex> losing, std::span<const TransitionIndex> gaining,
                  std::vector<TransitionIndex>& out) {
  // A three-way merge in which each cursor only moves forward, so all inputs must be ascending.
  // With enabled {1, 3, 5}, losing {3} and gaining {2, 5}, where 3 now fails and 2 now holds, the
  // result is {1, 2, 5}.
  out.clear();
  std::size_t i = 0;
  std::size_t l = 0;
  std::size_t g = 0;
  const auto holds = [&](TransitionIndex u) {
    return holds_on(net.input_conditions[static_cast<std::size_t>(u)], dense);
  };
  while (i < enabled.size()) {
    const TransitionIndex u = enabled[i++];
    // Gaining transitions below u go out before u to keep the result ascending. One equal to u is
    // skipped here, since the losing test decides about it and it would otherwise be listed twice.
    for (; g < gaining.size() && gaining[g] <= u; ++g) {
      if (gaining[g] != u && holds(gaining[g])) out.push_back(gaining[g]);
    }
    while (l < losing.size() && losing[l] < u) ++l;
    if (l < losing.size() && losing[l] == u && !holds(u)) continue;
    out.push_back(u);
  }
  // What is left lies above the last enabled transition, or enabled was empty.
  for (; g < gaining.size(); ++g) {
    if (holds(gaining[g])) out.push_back(gaining[g]);
  }
}

}  // namespace

FiringNeighbours::FiringNeighbours(const Net& net) {
  // Per place: the transitions with any condition on it, with a lower bound
  // (a token count needed) on it, and with an inhibitor on it.
  const std::size_t places = net.place_count();
  std::vector<std::vector<TransitionIndex>> on_place(places), needing(places), inhibited(places);
  // Transitions are visited in ascending order, so comparing with the last element is enough to
  // prevent duplicates, and the lists come out sorted.
  const auto add = [](std::vector<TransitionIndex>& list, std::size_t u) {
    if (list.empty() || list.back() != static_cast<TransitionIndex>(u)) {
      list.push_back(static_cast<TransitionIndex>(u));
    }
  };
  for (std::size_t u = 0; u < net.transition_count(); ++u) {
    for (const InputCondition& c : net.input_conditions[u]) {
      const auto p = static_cast<std::size_t>(c.place);
      add(on_place[p], u);
      if (c.need > 0) add(needing[p], u);
      if (c.inhibitor > 0) add(inhibited[p], u);
    }
  }
  const auto place_of = [](const MarkingCell& cell) { return static_cast<std::size_t>(cell.place); };
  std::vector<TransitionIndex> scratch;
  // Needed only to make the touched lists.
  Lists consumed;
  Lists changed;
  build_neighbour_lists(
      net, net.pre, [&](const MarkingCell& cell) -> const auto& { return on_place[place_of(cell)]; },
      consumed.starts, consumed.members, scratch);
  build_neighbour_lists(
      net, net.delta, [&](const MarkingCell& cell) -> const auto& { return on_place[place_of(cell)]; },
      changed.starts, changed.members, scratch);
  // Taking tokens fails only lower bounds; adding them fails only
  // inhibitors, and the other way round for what they make hold.
  build_neighbour_lists(
      net, net.pre, [&](const MarkingCell& cell) -> const auto& { return needing[place_of(cell)]; },
      losing_.starts, losing_.members, scratch);
  // This differs from losing_ when t takes a token and puts it back: the net change is zero, so
  // the place counts only for losing_. A transition that needs that one token fails in M minus the
  // consumption yet holds afterwards, and so is newly enabled.
  build_neighbour_lists(
      net, net.delta,
      [&](const MarkingCell& cell) -> const auto& {
        return cell.count > 0 ? inhibited[place_of(cell)] : needing[place_of(cell)];
      },
      losing_after_.starts, losing_after_.members, scratch);
  build_neighbour_lists(
      net, net.delta,
      [&](const MarkingCell& cell) -> const auto& {
        return cell.count > 0 ? needing[place_of(cell)] : inhibited[place_of(cell)];
      },
      gaining_.starts, gaining_.members, scratch);
  touched_.starts.assign(1, 0);
  for (std::size_t t = 0; t < net.transition_count(); ++t) {
    const std::span<const TransitionIndex> a = list(changed, static_cast<TransitionIndex>(t));
    const std::span<const TransitionIndex> b = list(consumed, static_cast<TransitionIndex>(t));
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
      // Takes the smaller head, or the only one left. Equal heads are consumed together below and
      // get both bits: changed {1, 3} and consumed {3, 4} give members {1, 3, 4} with sources 1,
      // 3, 2.
      const TransitionIndex u = j == b.size() || (i < a.size() && a[i] < b[j]) ? a[i] : b[j];
      std::uint8_t sources = 0;
      if (i < a.size() && a[i] == u) {
        sources |= touched_changed;
        ++i;
      }
      if (j < b.size() && b[j] == u) {
        sources |= touched_consumed;
        ++j;
      }
      touched_.members.push_back(u);
      // Kept parallel to the members, because touched_sources slices this array with the starts of
      // touched_.
      touched_sources_.push_back(sources);
    }
    touched_.starts.push_back(static_cast<std::uint32_t>(touched_.members.size()));
  }
}

void fire_transition_from_enabled(const Net& net, const FiringNeighbours& neighbours,
                                  const FiringContext& context, MarkingWorkspace& workspace,
                                  std::span<const TransitionIndex> transitions,
                                  std::span<const TransitionIndex> enabled, TransitionIndex t,
                                  SparseMarkingView marking, SparseFiring& out, const DataFiring* data) {
  list_firing_from_enabled(net, neighbours, context, workspace, transitions, enabled, t, marking, out, data);
  split_lists(transitions, t, out);
}

void fire_transition_from_loaded(const Net& net, const FiringNeighbours& neighbours,
                                 const FiringContext& context, MarkingWorkspace& workspace,
                                 std::span<const TransitionIndex> transitions,
                                 std::span<const TransitionIndex> enabled, TransitionIndex t,
                                 SparseFiring& out) {
  list_firing_from_loaded(net, neighbours, context, workspace, transitions, enabled, t, out);
  split_lists(transitions, t, out);
}

void list_firing_from_enabled(const Net& net, const FiringNeighbours& neighbours,
                              const FiringContext& context, MarkingWorkspace& workspace,
                              std::span<const TransitionIndex> transitions,
                              std::span<const TransitionIndex> enabled, TransitionIndex t,
                              SparseMarkingView marking, SparseFiring& out, const DataFiring* data) {
  // Loading M is all this adds to the loaded variant; further firings from the same marking can
  // call that one directly.
  load_dense_marking(workspace, marking);
  list_firing_from_loaded(net, neighbours, context, workspace, transitions, enabled, t, out, data);
}

void list_firing_from_loaded(const Net& net, const FiringNeighbours& neighbours, const FiringContext& context,
                             MarkingWorkspace& workspace, std::span<const TransitionIndex> transitions,
                             std::span<const TransitionIndex> enabled, TransitionIndex t, SparseFiring& out,
                             const DataFiring* data) {
  TokenCount* const dense = workspace.dense.data();
  const auto fired = static_cast<std::size_t>(t);
  // The array is changed in place and goes through M minus the consumption, M, M + change(t) and M
  // again. Each list must be made while its own marking is there.
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  // L: a transition of T that t's consumption leaves alone still holds.
  const std::span<const TransitionIndex> consumed = neighbours.losing(t);
  out.staying.clear();
  std::size_t k = 0;
  for (const TransitionIndex u : transitions) {
    while (k < consumed.size() && consumed[k] < u) ++k;
    // A transition of T holds in M, so one that is not in the losing list is kept without a test.
    // Inhibitors need no look here, as taking tokens cannot make a count reach one.
    if (k < consumed.size() && consumed[k] == u &&
        !holds_on(net.input_conditions[static_cast<std::size_t>(u)], dense)) {
      continue;
    }
    out.staying.push_back(u);
  }
  // M + change(t): the consumption given back, then the change.
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] += cell.count;
  for (const MarkingCell& cell : net.delta[fired]) {
    TokenCount& count = dense[static_cast<std::size_t>(cell.place)];
    // The cells handled so far, this one included, stay changed when this throws, so the array
    // must be loaded again before further use.
    if (__builtin_add_overflow(count, cell.count, &count)) throw CountOverflow{cell.place};
  }
  // Must run before the change is undone, as the retests read M + change(t) from the array.
  retest_merge(net, dense, enabled, neighbours.losing_after(t), neighbours.gaining(t), out.enabled_after);
  // Puts M back, so the next firing of the class can start without loading.
  for (const MarkingCell& cell : net.delta[fired]) dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  // The guards and the intersection work on the lists alone, so they can follow once the array
  // holds M again.
  filter_lists(context, t, out, data);
}

// Works on the sparse marking and takes no workspace, so it can be called between loaded firings
// without disturbing the M they rely on.
std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking, TransitionIndex t,
                                            TokenCount bound, SparseMarking& out) {
  return add_marking_delta_bounded(net.delta[static_cast<std::size_t>(t)], marking, bound, out);
}

std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking, TransitionIndex t,
                                            TokenCount bound, MarkingBuffer& out) {
  return add_marking_delta_bounded(net.delta[static_cast<std::size_t>(t)], marking, bound, out);
}

}  // namespace vesk::classes
