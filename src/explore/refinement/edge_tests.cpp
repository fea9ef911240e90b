/*
 * Narrows and cuts sets of clock values around the firing of one transition t. A domain holds an
 * upper and a lower bound per clock and a matrix whose cell (i, j) bounds x_i - x_j from above.
 * Some delay passes before t fires; eliminating it turns the static deadlines, the earliest time
 * of t and the bounds of the target class into constraints on the source clocks alone. Restriction
 * imposes these constraints together and then closes the domain, while the splits look for the
 * first one that cuts it. Cells are changed singly, so an empty domain may go unnoticed until
 * closure.
 */
#include "explore/refinement/edge_tests.hpp"

#include <algorithm>

#include "net/failures.hpp"

namespace vesk::refinement {

namespace {

constexpr TimeBound word_bits(BoundWord w) { return static_cast<TimeBound>(w); }
constexpr BoundWord as_word(TimeBound b) { return static_cast<BoundWord>(b); }

// Infinite whatever its open bit.
constexpr bool finite(BoundWord w) { return !is_infinite_bound(word_bits(w)); }

// b lies strictly below a as an upper endpoint.
constexpr bool upper_below(BoundWord a, BoundWord b) { return upper_bound_below(word_bits(a), word_bits(b)); }
// a lies strictly below b as a lower endpoint.
constexpr bool lower_below(BoundWord a, BoundWord b) { return lower_bound_below(word_bits(a), word_bits(b)); }

// Upper bounds are checked with finite(), or for the presence of a deadline, before they reach
// plus or minus; lower bounds are passed without such a check.
inline BoundWord plus(BoundWord a, BoundWord b) { return as_word(add_time_bounds(word_bits(a), word_bits(b))); }
// b - a.
inline BoundWord minus(BoundWord a, BoundWord b) { return as_word(sub_time_bounds(word_bits(a), word_bits(b))); }
constexpr BoundWord negated(BoundWord w) { return as_word(negate_bound(word_bits(w))); }
// The violated side of an upper bound on x_i - x_j, as a bound on x_j - x_i.
constexpr BoundWord complement(BoundWord w) { return as_word(negate_bound(word_bits(w)) ^ open_bit); }
// The violated side of an upper bound on x_i, as a lower bound.
constexpr BoundWord flipped(BoundWord w) { return as_word(word_bits(w) ^ open_bit); }

constexpr BoundWord zero = as_word(closed_zero);

// This and tighten_lower can only shrink a domain, so a looser constraint has no effect and the
// order in which constraints are applied does not matter.
void tighten_upper(BoundWord& u, BoundWord v) {
  if (upper_below(u, v)) u = v;
}
void tighten_lower(BoundWord& l, BoundWord v) {
  if (lower_below(l, v)) l = v;
}

// The index is signed, so negative values are ruled out before the cast to an unsigned position.
const TimeInterval& interval_of(std::span<const TimeInterval> intervals, TransitionIndex t) {
  if (t < 0 || static_cast<std::size_t>(t) >= intervals.size()) {
    throw InternalError("transition outside the net in the refinement, please report it");
  }
  return intervals[static_cast<std::size_t>(t)];
}

// Copies the first n * n cells and n bounds, whatever the length of the vectors, so that pieces
// can be reused for domains of different sizes.
void copy_domain(const FiringDomain& from, FiringDomain& to) {
  to.reshape(from.n);
  std::copy(from.table.begin(), from.table.begin() + static_cast<std::ptrdiff_t>(from.n * from.n),
            to.table.begin());
  std::copy(from.upper.begin(), from.upper.begin() + static_cast<std::ptrdiff_t>(from.n), to.upper.begin());
  std::copy(from.lower.begin(), from.lower.begin() + static_cast<std::ptrdiff_t>(from.n), to.lower.begin());
  to.transitions = from.transitions;
}

// x_i <= b cuts d: the pieces x_i <= b and x_i > b.
bool clock_split(const FiringDomain& d, std::size_t i, BoundWord b, SplitPieces& pieces) {
  if (!upper_below(d.upper[i], b) || upper_below(negated(d.lower[i]), b)) return false;
  // Both pieces start as full copies and differ from d in at most one bound each. Neither is
  // closed here.
  copy_domain(d, pieces.a);
  copy_domain(d, pieces.b);
  pieces.a.upper[i] = b;
  if (!lower_below(flipped(b), d.lower[i])) pieces.b.lower[i] = flipped(b);
  return true;
}

// x_i - x_j <= b cuts d.
bool difference_split(const FiringDomain& d, std::size_t i, std::size_t j, BoundWord b, SplitPieces& pieces) {
  // There is no cut if the bound already holds throughout d, or if no state of d meets it. With
  // x_i - x_j between 1 and 5, b = 3 cuts, while b = 5 and b = 0 do not.
  if (!upper_below(d.at(i, j), b) || upper_below(negated(d.at(j, i)), b)) return false;
  copy_domain(d, pieces.a);
  copy_domain(d, pieces.b);
  pieces.a.at(i, j) = b;
  // Continuing with b = 3, piece b gets x_j - x_i < -3, the strict reverse of the constraint. A
  // tighter bound already in the cell is kept.
  if (!upper_below(complement(b), d.at(j, i))) pieces.b.at(j, i) = complement(b);
  return true;
}

// The positions of the persistent transitions other than t, in `d` and in
// `target`.
void persistent_positions(std::span<const TransitionIndex> persistent, TransitionIndex t,
                          std::span<const TransitionIndex> source, std::span<const TransitionIndex> target,
                          RestrictScratch& s) {
  // The three lists run in parallel: entry j of each concerns the same transition. A persistent
  // transition missing from either class ends in an InternalError.
  s.others.clear();
  s.source_positions.clear();
  s.target_positions.clear();
  for (const TransitionIndex u : persistent) {
    if (u == t) continue;
    s.others.push_back(u);
    s.source_positions.push_back(transition_position(source, u));
    s.target_positions.push_back(transition_position(target, u));
  }
}

}  // namespace

std::size_t transition_position(std::span<const TransitionIndex> transitions, TransitionIndex t) {
  const auto it = std::find(transitions.begin(), transitions.end(), t);
  if (it == transitions.end()) {
    throw InternalError("transition missing from a class in the refinement, please report it");
  }
  return static_cast<std::size_t>(it - transitions.begin());
}

// A shortest-path closure in the manner of Floyd and Warshall, with the clock bounds propagated
// along with the differences. On failure the domain is left partly tightened, so its contents
// should not be used.
bool close_firing_domain(FiringDomain& d) {
  const std::size_t n = d.n;
  BoundWord least = zero;
  for (std::size_t k = n; k-- > 0;) {
    if (finite(d.upper[k])) {
      // The width of clock k's interval. A lower bound of 4 with an upper bound of 3 gives -1,
      // which marks the domain as empty; least stays at zero if no width is negative.
      const BoundWord width = minus(d.lower[k], d.upper[k]);
      if (upper_below(least, width)) least = width;
    }
    for (std::size_t i = n; i-- > 0;) {
      // From x_k >= 5 and x_k - x_i <= 2 follows x_i >= 3. The next line does the same for upper
      // bounds, by addition.
      if (finite(d.at(k, i))) tighten_lower(d.lower[i], minus(d.at(k, i), d.lower[k]));
      if (finite(d.upper[k]) && finite(d.at(i, k))) tighten_upper(d.upper[i], plus(d.at(i, k), d.upper[k]));
      if (finite(d.upper[i])) {
        // With j equal to i this puts the clock's own width on the diagonal, so a width that turns
        // negative after its pivot step is still caught by the last loop.
        for (std::size_t j = n; j-- > 0;) tighten_upper(d.at(i, j), minus(d.lower[j], d.upper[i]));
      }
      if (finite(d.at(i, k))) {
        for (std::size_t j = n; j-- > 0;) {
          // The path through k: x_i - x_k <= 2 and x_k - x_j <= 3 give x_i - x_j <= 5.
          if (finite(d.at(k, j))) tighten_upper(d.at(i, j), plus(d.at(i, k), d.at(k, j)));
        }
      }
    }
  }
  if (upper_below(zero, least)) return false;
  for (std::size_t i = n; i-- > 0;) {
    if (upper_below(zero, d.at(i, i))) return false;
  }
  return true;
}

// Works backwards through the firing of t: each source clock plus the delay must respect its
// static deadline, t must have reached its earliest time, and the persistent clocks must land
// within the target's bounds. With inclusion set, the target is tightened in place as well.
bool restrict_by_successor(std::span<const TransitionIndex> persistent, FiringDomain& source,
                           FiringDomain& target, TransitionIndex t, std::span<const TimeInterval> intervals,
                           bool inclusion, RestrictScratch& scratch) {
  const std::size_t k = transition_position(source.transitions, t);
  persistent_positions(persistent, t, source.transitions, target.transitions, scratch);
  const BoundWord earliest = as_word(interval_of(intervals, t).lower);

  if (inclusion) {
    // The stored target may hold more than the exact successor: bring it to
    // the moment of firing, where every newly enabled clock is zero.
    scratch.newly_enabled.clear();
    for (std::size_t p = 0; p < target.n; ++p) {
      const TransitionIndex x = target.transitions[p];
      // t counts as newly enabled even if it is listed as persistent, because firing it restarts
      // its clock.
      if (x == t || std::find(persistent.begin(), persistent.end(), x) == persistent.end()) {
        scratch.newly_enabled.push_back(p);
      }
    }
    // All lower bounds are checked before any upper bound is changed, so this failure leaves both
    // domains as they were.
    for (const std::size_t p : scratch.newly_enabled) {
      if (lower_below(zero, target.lower[p])) return false;
    }
    bool changed = false;
    for (const std::size_t p : scratch.newly_enabled) {
      if (upper_below(target.upper[p], zero)) {
        target.upper[p] = zero;
        changed = true;
      }
    }
    // Setting clocks to zero also limits the others: if x_q - x_p <= 3 and x_p becomes 0, closure
    // gives x_q <= 3. Without a change there is nothing to propagate.
    if (changed && !close_firing_domain(target)) return false;
  }

  for (std::size_t i = source.n; i-- > 0;) {
    const TimeInterval& s = interval_of(intervals, source.transitions[i]);
    if (!s.upper) continue;
    const auto deadline = as_word(*s.upper);
    // The delay cannot be negative, so the clock must already be within its deadline.
    tighten_upper(source.upper[i], deadline);
    // The delay is at least earliest - x_k and at most deadline - x_i. For a deadline of 7 and an
    // earliest time of 3 this leaves x_i - x_k <= 4.
    tighten_upper(source.at(i, k), minus(earliest, deadline));
  }
  const std::size_t m = scratch.others.size();
  if (m == 0) return close_firing_domain(source);
  for (std::size_t i = source.n; i-- > 0;) {
    const TimeInterval& s = interval_of(intervals, source.transitions[i]);
    if (!s.upper) continue;
    const auto deadline = as_word(*s.upper);
    for (std::size_t j = m; j-- > 0;) {
      // Clock j must reach the target's lower bound before any deadline runs out: with a deadline
      // of 7 and a lower bound of 2, x_i - x_j <= 5.
      tighten_upper(source.at(i, scratch.source_positions[j]),
                    minus(target.lower[scratch.target_positions[j]], deadline));
    }
  }
  for (std::size_t j = m; j-- > 0;) {
    const std::size_t p1 = scratch.source_positions[j];
    const std::size_t p2 = scratch.target_positions[j];
    // The target's upper bound acts on a persistent clock as a deadline does, so it gives the same
    // two constraints as above.
    tighten_upper(source.upper[p1], target.upper[p2]);
    if (finite(target.upper[p2])) tighten_upper(source.at(p1, k), minus(earliest, target.upper[p2]));
    for (std::size_t j2 = m; j2-- > 0;) {
      if (j2 == j) continue;
      const BoundWord w = target.at(p2, scratch.target_positions[j2]);
      // Both clocks advance by the same delay, so their difference is unchanged and the target's
      // cell applies to the source as it stands.
      if (finite(w)) tighten_upper(source.at(p1, scratch.source_positions[j2]), w);
    }
  }
  return close_firing_domain(source);
}

// Tries the same two constraints per deadline that restrict_by_successor imposes, and stops at the
// first that cuts. Clocks are tried from the last to the first, so that order decides which pieces
// come out.
bool split_by_firability(std::span<const TimeInterval> intervals, const FiringDomain& d, std::size_t p,
                         SplitPieces& pieces) {
  if (d.n == 1) return false;
  const BoundWord earliest = as_word(interval_of(intervals, d.transitions[p]).lower);
  for (std::size_t c = d.n; c-- > 0;) {
    const TimeInterval& s = interval_of(intervals, d.transitions[c]);
    if (!s.upper) continue;
    const auto deadline = as_word(*s.upper);
    if (clock_split(d, c, deadline, pieces)) return true;
    if (difference_split(d, c, p, minus(earliest, deadline), pieces)) return true;
  }
  return false;
}

// Repeats the conditions of clock_split and difference_split without copying any domain, so a
// change to those conditions must be made here too. The position is looked up first, so a missing
// t is an error even for a single clock.
bool no_firability_split(std::span<const TimeInterval> intervals, const FiringDomain& d, TransitionIndex t) {
  const std::size_t p = transition_position(d.transitions, t);
  if (d.n == 1) return true;
  const BoundWord earliest = as_word(interval_of(intervals, t).lower);
  for (std::size_t c = d.n; c-- > 0;) {
    const TimeInterval& s = interval_of(intervals, d.transitions[c]);
    if (!s.upper) continue;
    const auto deadline = as_word(*s.upper);
    if (upper_below(d.upper[c], deadline) && !upper_below(negated(d.lower[c]), deadline)) return false;
    const BoundWord y = minus(earliest, deadline);
    if (upper_below(d.at(c, p), y) && !upper_below(negated(d.at(p, c)), y)) return false;
  }
  return true;
}

// Tests the constraints that restrict_by_successor takes from the target, in four rounds, and
// returns at the first cut. The static deadlines on their own are left to split_by_firability.
// With no persistent clock besides t there is nothing to compare.
bool split_by_successor(std::span<const TransitionIndex> staying, const FiringDomain& target,
                        const FiringDomain& d, TransitionIndex t, std::span<const TimeInterval> intervals,
                        RestrictScratch& scratch, SplitPieces& pieces) {
  if (d.n <= 1) return false;
  const std::size_t p = transition_position(d.transitions, t);
  persistent_positions(staying, t, d.transitions, target.transitions, scratch);
  const std::size_t m = scratch.others.size();
  if (m == 0) return false;
  const auto& pc = scratch.source_positions;
  const auto& pt = scratch.target_positions;
  const BoundWord earliest = as_word(interval_of(intervals, t).lower);
  for (std::size_t k = m; k-- > 0;) {
    if (clock_split(d, pc[k], target.upper[pt[k]], pieces)) return true;
  }
  for (std::size_t k = m; k-- > 0;) {
    // An infinite upper bound puts no limit on the delay, and it must not reach the subtraction.
    if (!finite(target.upper[pt[k]])) continue;
    if (difference_split(d, pc[k], p, minus(earliest, target.upper[pt[k]]), pieces)) return true;
  }
  for (std::size_t c = d.n; c-- > 0;) {
    const TimeInterval& s = interval_of(intervals, d.transitions[c]);
    if (!s.upper) continue;
    const auto deadline = as_word(*s.upper);
    for (std::size_t k = m; k-- > 0;) {
      if (difference_split(d, c, pc[k], minus(target.lower[pt[k]], deadline), pieces)) return true;
    }
  }
  for (std::size_t k1 = m; k1-- > 0;) {
    for (std::size_t k2 = m; k2-- > 0;) {
      // For k1 equal to k2 this compares two diagonal cells, which gives no cut when they are
      // equal.
      if (difference_split(d, pc[k1], pc[k2], target.at(pt[k1], pt[k2]), pieces)) return true;
    }
  }
  return false;
}

}  // namespace vesk::refinement
