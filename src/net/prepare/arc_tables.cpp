/*
 * Turns the raw arc lists of one transition into sorted tables indexed by place number. Input arcs
 * are first merged into one record per place, and from those records the pre vector and both
 * condition lists are derived; output arcs are summed separately into a sparse vector. The places
 * must already be numbered, because their status is used as the index.
 */
#include "net/prepare/arc_tables.hpp"

#include <algorithm>
#include <limits>

#include "net/failures.hpp"

namespace vesk {

namespace {

// Zero stands for "no arc", so a plain minimum would let a missing arc erase a real bound: 0 and 3
// give 3, 5 and 3 give 3.
std::int32_t smaller_nonzero(std::int32_t a, std::int32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

std::int32_t checked_sum(std::int32_t a, std::int32_t b) {
  // Adding in 64 bits keeps the sum exact, so 2147483647 + 1 is seen as out of range and raises
  // WeightOverflow instead of overflowing.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min()) {
    throw WeightOverflow{};
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t index_of(const NetNode* node) {
  // A negative status marks an absorbed node. A newly created one has status 0, which would read
  // as place 0, so this check cannot tell that numbering has not run yet.
  if (node == nullptr || !is_place(*node) || node->status < 0) {
    throw InternalError("arc on a node that is not a live place, please report it");
  }
  return node->status;
}

MergedInputArcs single_arc(ArcSpec spec) {
  MergedInputArcs m;
  switch (spec.kind) {
    case ArcKind::StopwatchInhibitor: m.stopwatch_inhibitor = spec.weight; break;
    case ArcKind::Stopwatch: m.stopwatch = spec.weight; break;
    case ArcKind::Inhibitor: m.inhibitor = spec.weight; break;
    case ArcKind::Test: m.test = spec.weight; break;
    case ArcKind::Ordinary: m.ordinary = spec.weight; break;
    case ArcKind::Enabling:
    case ArcKind::Disabling:
      // The .ndr edge from a place to a transition reads "*" and "o" as
      // these kinds; such an arc has no field and so no effect.
      break;
  }
  return m;
}

}  // namespace

MergedInputArcs combine_input_arcs(const MergedInputArcs& a, const MergedInputArcs& b) {
  // The values are positional and share one type, so they must follow the field order of
  // MergedInputArcs; a swapped pair would still compile.
  return MergedInputArcs{
      smaller_nonzero(a.stopwatch_inhibitor, b.stopwatch_inhibitor),
      std::max(a.stopwatch, b.stopwatch),
      smaller_nonzero(a.inhibitor, b.inhibitor),
      std::max(a.test, b.test),
      checked_sum(a.ordinary, b.ordinary),
  };
}

std::vector<PlaceInputArcs> merge_input_arcs(std::span<const InputArc> arcs) {
  std::vector<PlaceInputArcs> singles;
  singles.reserve(arcs.size());
  // An arc of kind Enabling or Disabling still produces a record here, with all weights 0. The
  // functions that consume the merged list skip such records.
  for (const InputArc& arc : arcs) singles.push_back({index_of(arc.node), single_arc(arc.spec)});
  // Every combination rule is commutative and associative, so sorting first
  // and folding runs of one place gives the list-order fold's result.
  std::stable_sort(singles.begin(), singles.end(),
                   [](const PlaceInputArcs& x, const PlaceInputArcs& y) { return x.place < y.place; });
  std::vector<PlaceInputArcs> merged;
  for (const PlaceInputArcs& s : singles) {
    // Sorting has made equal places adjacent, so comparing with the last record is enough.
    // Ordinary arcs of weight 2 on place 4, 1 on place 1 and 3 on place 4 become place 1 with 1
    // and place 4 with 5.
    if (!merged.empty() && merged.back().place == s.place) {
      merged.back().arcs = combine_input_arcs(merged.back().arcs, s.arcs);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

SparseMarking merge_output_arcs(std::span<const OutputArc> arcs) {
  SparseMarking cells;
  cells.reserve(arcs.size());
  for (const OutputArc& arc : arcs) cells.push_back(MarkingCell{index_of(arc.node), arc.weight});
  std::stable_sort(cells.begin(), cells.end(),
                   [](const MarkingCell& x, const MarkingCell& y) { return x.place < y.place; });
  SparseMarking post;
  for (const MarkingCell& c : cells) {
    if (!post.empty() && post.back().place == c.place) {
      post.back().count = checked_sum(post.back().count, c.count);
    } else {
      post.push_back(c);
    }
  }
  // Zeros are removed only after the folding, because a partial sum of 0 may still change when the
  // next cell of the same place is added.
  std::erase_if(post, [](const MarkingCell& c) { return c.count == 0; });
  return post;
}

SparseMarking pre_vector(std::span<const PlaceInputArcs> merged) {
  SparseMarking pre;
  for (const PlaceInputArcs& m : merged) {
    if (m.arcs.ordinary > 0) pre.push_back(MarkingCell{m.place, m.arcs.ordinary});
  }
  return pre;
}

std::vector<InputCondition> build_input_conditions(std::span<const PlaceInputArcs> merged,
                                                   bool& has_inhibitor) {
  std::vector<InputCondition> conditions;
  for (const PlaceInputArcs& m : merged) {
    const MergedInputArcs& a = m.arcs;
    // A place reached only by stopwatch arcs gets no entry here; build_stopwatch_conditions picks
    // it up.
    if (a.ordinary == 0 && a.test == 0 && a.inhibitor == 0) continue;
    // Ordinary and test weights on one place are not added for the threshold, the larger one
    // decides: ordinary 2 with test 3 gives 3, while the ordinary weight is still passed as 2.
    conditions.push_back(InputCondition{m.place, a.ordinary, std::max(a.ordinary, a.test), a.inhibitor});
    if (a.inhibitor != 0) has_inhibitor = true;
  }
  return conditions;
}

std::vector<StopwatchCondition> build_stopwatch_conditions(std::span<const PlaceInputArcs> merged,
                                                           bool& has_stopwatch, bool& has_inhibitor) {
  std::vector<StopwatchCondition> conditions;
  for (const PlaceInputArcs& m : merged) {
    const MergedInputArcs& a = m.arcs;
    if (a.stopwatch == 0 && a.stopwatch_inhibitor == 0) continue;
    // The ordinary weight is carried along but does not create a condition by itself. A place with
    // both ordinary and stopwatch arcs appears in both condition lists.
    conditions.push_back(StopwatchCondition{m.place, a.ordinary, a.stopwatch, a.stopwatch_inhibitor});
    has_stopwatch = true;
    if (a.stopwatch_inhibitor != 0) has_inhibitor = true;
  }
  return conditions;
}

}  // namespace vesk
