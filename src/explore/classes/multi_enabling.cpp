/*
 * Works out how many instances of each transition a marking enables, and what a firing does to
 * those counts. A firing compares three numbers per transition: the instances the class holds,
 * those still enabled once the fired transition's tokens are taken, and those enabled in the
 * successor. Their differences give the disabled and the newly enabled instances. One route builds
 * both markings and measures every transition; the other edits a dense marking in place, measures
 * only the touched transitions and puts the counts back before it returns.
 */
#include "explore/classes/multi_enabling.hpp"

#include <algorithm>
#include <limits>

#include "net/failures.hpp"
#include "net/net.hpp"

namespace vesk::classes {

namespace {

// marking minus the consumption vector, into out (both ascending by place).
void subtract_consumption(SparseMarkingView consumption, SparseMarkingView marking, SparseMarking& out) {
  // Merges the two sorted lists in one pass. For a marking of 3 tokens in place 1 and 2 in place
  // 4, less a consumption of 3 from place 1 and 1 from place 2, place 1 drops out as zero, place 2
  // gets -1 and place 4 keeps 2.
  out.clear();
  std::size_t j = 0;
  for (const MarkingCell& cell : marking) {
    while (j < consumption.size() && consumption[j].place < cell.place) {
      out.push_back({consumption[j].place, -consumption[j].count});
      ++j;
    }
    // Held in 64 bits so that the subtraction cannot wrap before the range test.
    std::int64_t count = cell.count;
    if (j < consumption.size() && consumption[j].place == cell.place) count -= consumption[j++].count;
    if (count == 0) continue;
    if (count < std::numeric_limits<TokenCount>::min() || count > std::numeric_limits<TokenCount>::max())
      throw CountOverflow{cell.place};
    out.push_back({cell.place, static_cast<TokenCount>(count)});
  }
  for (; j < consumption.size(); ++j) out.push_back({consumption[j].place, -consumption[j].count});
}

void append_copies(TransitionIndex u, std::int32_t k, std::vector<TransitionIndex>& out) {
  for (std::int32_t i = 0; i < k; ++i) out.push_back(u);
}

}  // namespace

namespace {

// The degree given a count per place. Inlined into the firing loops, which
// call it for every touched transition; a unit weight skips the division.
template <class CountAt>
[[gnu::always_inline]] inline std::int32_t degree_of(std::span<const InputCondition> conditions,
                                                     CountAt&& count_at) {
  // -1 means that no consuming condition has been met yet; if it is still there at the end, the
  // conditions hold but nothing bounds the number of instances.
  std::int32_t degree = -1;
  for (const InputCondition& c : conditions) {
    const TokenCount m = count_at(c.place);
    if (m < c.need || (c.inhibitor > 0 && m >= c.inhibitor)) return 0;
    // A condition without consumption can still rule the transition out in the test above, but it
    // does not limit the degree.
    if (c.consume == 0) continue;
    // With 7 tokens at weight 2 and 4 tokens at weight 1 the quotients are 3 and 4, so the degree
    // is 3.
    const std::int32_t e = c.consume == 1 ? m : m / c.consume;
    degree = degree == -1 ? e : std::min(degree, e);
  }
  return degree;
}

}  // namespace

std::int32_t enabling_degree(std::span<const InputCondition> conditions, SparseMarkingView marking) {
  // The cursor only moves forward, so the conditions must be ascending by place: a place behind it
  // would read as 0 tokens.
  std::size_t j = 0;
  return degree_of(conditions, [&](PlaceIndex p) {
    while (j < marking.size() && marking[j].place < p) ++j;
    return j < marking.size() && marking[j].place == p ? marking[j].count : 0;
  });
}

std::optional<TransitionIndex> list_enabling_degrees(const Net& net, SparseMarkingView marking,
                                                     std::int32_t limit, MarkingWorkspace& workspace,
                                                     std::vector<std::int32_t>& out) {
  if (workspace.place_count != static_cast<std::int32_t>(net.place_count())) {
    workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
  }
  load_dense_marking(workspace, marking);
  const TokenCount* dense = workspace.dense.data();
  const std::size_t count = net.transition_count();
  out.resize(count);
  for (std::size_t u = 0; u < count; ++u) {
    const std::int32_t k = degree_of(net.input_conditions[u], [dense](PlaceIndex p) { return dense[p]; });
    // Stops at the lowest offending index, with the later entries of `out` not computed. A limit
    // of 0 or less turns the test off, and a degree of -1 passes it.
    if (limit > 0 && k > limit) return static_cast<TransitionIndex>(u);
    out[u] = k;
  }
  return std::nullopt;
}

void expand_by_degree(std::span<const std::int32_t> degrees, std::vector<TransitionIndex>& out) {
  out.clear();
  for (std::size_t u = 0; u < degrees.size(); ++u) {
    if (degrees[u] < 0) {
      throw InternalError("unbounded enabling degree under multi-enabledness, please report it");
    }
    append_copies(static_cast<TransitionIndex>(u), degrees[u], out);
  }
}

std::optional<TransitionIndex> fire_transition_multi(const Net& net,
                                                     std::span<const TransitionIndex> transitions,
                                                     SparseMarkingView marking, TransitionIndex t,
                                                     const MultiEnablingContext& context,
                                                     MarkingWorkspace& workspace, MultiFiring& out) {
  const auto fired = static_cast<std::size_t>(t);
  merge_sparse_sum(net.delta[fired], marking, out.successor);
  if (const auto u = list_enabling_degrees(net, out.successor, context.limit, workspace, out.after)) {
    return u;
  }
  // Here the tokens are taken but none are produced yet: an instance survives only if this marking
  // still enables it, even when the firing puts the same tokens back.
  subtract_consumption(net.pre[fired], marking, out.intermediate);
  if (const auto u = list_enabling_degrees(net, out.intermediate, context.limit, workspace, out.staying)) {
    return u;
  }
  const std::size_t count = net.transition_count();
  out.held.assign(count, 0);
  for (const TransitionIndex u : transitions) ++out.held[static_cast<std::size_t>(u)];
  out.disabled.clear();
  out.newly_enabled.clear();
  for (std::size_t u = 0; u < count; ++u) {
    const std::int32_t after = out.after[u];
    const std::int32_t held = out.held[u];
    std::int32_t staying = out.staying[u];
    // With inhibitor arcs, taking tokens can enable a transition the class
    // does not hold; such instances are not survivors.
    if (context.inhibitor_arcs && held == 0) staying = 0;
    if (after < 0 || staying < 0) {
      throw InternalError("unbounded enabling degree under multi-enabledness, please report it");
    }
    const auto index = static_cast<TransitionIndex>(u);
    // With 3 held, 1 staying and 2 after, 2 instances are disabled and 1 is newly enabled. The
    // second term counts instances that outlast the consumption but not the production, as when
    // new tokens reach an inhibitor arc's threshold. The fired transition gets no special case.
    append_copies(index, std::max(0, held - staying) + std::max(0, staying - after), out.disabled);
    append_copies(index, std::max(0, after - staying), out.newly_enabled);
  }
  return std::nullopt;
}

std::optional<TransitionIndex> fire_transition_multi_from_enabled(
    const Net& net, const FiringNeighbours& neighbours, std::span<const TransitionIndex> transitions,
    SparseMarkingView marking, TransitionIndex t, const MultiEnablingContext& context,
    MarkingWorkspace& workspace, MultiFiring& out) {
  if (workspace.place_count != static_cast<std::int32_t>(net.place_count())) {
    workspace = make_marking_workspace(static_cast<std::int32_t>(net.place_count()));
  }
  load_dense_marking(workspace, marking);
  return fire_transition_multi_from_loaded(net, neighbours, transitions, t, context, workspace, out);
}

// Expects workspace.dense to hold the class's marking already, and restores it on every return, so
// that several firings can share one load.
std::optional<TransitionIndex> fire_transition_multi_from_loaded(
    const Net& net, const FiringNeighbours& neighbours, std::span<const TransitionIndex> transitions,
    TransitionIndex t, const MultiEnablingContext& context, MarkingWorkspace& workspace, MultiFiring& out) {
  TokenCount* const dense = workspace.dense.data();
  const auto count_at = [dense](PlaceIndex p) { return dense[static_cast<std::size_t>(p)]; };
  const auto fired = static_cast<std::size_t>(t);
  // Both degrees land at the member's position in the merged list, so that
  // one walk over it finds them; the limit is still tested on the changed
  // members first, then on the consumed ones, each in ascending order.
  const std::span<const TransitionIndex> touched = neighbours.touched(t);
  const std::span<const std::uint8_t> sources = neighbours.touched_sources(t);
  const std::size_t n = touched.size();
  // Only grown, so entries past n, and those whose source bit is not set, may be left from another
  // firing; the last walk tests the bit before it reads an entry.
  if (out.after.size() < n) out.after.resize(n);
  if (out.staying.size() < n) out.staying.resize(n);
  std::int32_t* const after = out.after.data();
  std::int32_t* const staying = out.staying.data();
  for (const MarkingCell& cell : net.delta[fired]) {
    TokenCount& c = dense[static_cast<std::size_t>(cell.place)];
    if (__builtin_add_overflow(c, cell.count, &c)) throw CountOverflow{cell.place};
  }
  for (std::size_t i = 0; i < n; ++i) {
    if ((sources[i] & FiringNeighbours::touched_changed) == 0) continue;
    const TransitionIndex u = touched[i];
    const std::int32_t k = degree_of(net.input_conditions[static_cast<std::size_t>(u)], count_at);
    if (context.limit > 0 && k > context.limit) {
      // This early return has to undo the firing's change as well.
      for (const MarkingCell& cell : net.delta[fired])
        dense[static_cast<std::size_t>(cell.place)] -= cell.count;
      return u;
    }
    after[i] = k;
  }
  // Returns to the loaded marking before taking the consumption, which gives the marking between
  // taking and producing.
  for (const MarkingCell& cell : net.delta[fired]) dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] -= cell.count;
  // Kept until the consumed tokens are back in place, instead of returning from inside the loop.
  std::optional<TransitionIndex> over;
  for (std::size_t i = 0; i < n; ++i) {
    if ((sources[i] & FiringNeighbours::touched_consumed) == 0) continue;
    const TransitionIndex u = touched[i];
    const std::int32_t k = degree_of(net.input_conditions[static_cast<std::size_t>(u)], count_at);
    if (context.limit > 0 && k > context.limit) {
      over = u;
      break;
    }
    staying[i] = k;
  }
  for (const MarkingCell& cell : net.pre[fired]) dense[static_cast<std::size_t>(cell.place)] += cell.count;
  if (over) return over;
  out.disabled.clear();
  out.newly_enabled.clear();
  // Only the touched transitions; the others contribute nothing, their
  // three counts being equal.
  const TransitionIndex* h = transitions.data();
  // One cursor serves the whole walk, so `transitions` and `touched` must both be ascending; the
  // length of a run of equal entries is the held count.
  const TransitionIndex* const h_end = h + transitions.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TransitionIndex u = touched[i];
    while (h != h_end && *h < u) ++h;
    std::int32_t held = 0;
    for (; h != h_end && *h == u; ++h) ++held;
    const std::uint8_t from = sources[i];
    // A degree not measured above is taken to equal the held count. If a transition loses a token
    // and gets it back, with 2 held and 1 staying, `a` is 2: one instance is disabled and one is
    // newly enabled.
    const std::int32_t a = (from & FiringNeighbours::touched_changed) != 0 ? after[i] : held;
    std::int32_t s = (from & FiringNeighbours::touched_consumed) != 0 ? staying[i] : held;
    if (context.inhibitor_arcs && held == 0) s = 0;
    if (a < 0 || s < 0) {
      throw InternalError("unbounded enabling degree under multi-enabledness, please report it");
    }
    const std::int32_t lost = std::max(0, held - s) + std::max(0, s - a);
    if (lost > 0) append_copies(u, lost, out.disabled);
    if (a > s) append_copies(u, a - s, out.newly_enabled);
  }
  return std::nullopt;
}

}  // namespace vesk::classes
