#pragma once
// The domain operations of the class refinement (-U, -A), on firing domains
// in full matrix form with time-bound words (the strong construction's
// clock spaces). Row i belongs to the clock of transitions[i], the time the
// transition has been enabled.
//
//   close_firing_domain     the cubic closure in place; false when empty.
//   restrict_by_successor   the source restricted, in place, to the clocks
//                           from which firing t lands in the target class;
//                           false when nothing is left.
//   split_by_firability     the first static deadline that separates the
//                           states of a class that can fire t from those
//                           that cannot, as two pieces.
//   split_by_successor      the first constraint of the target class that
//                           some firings of t from the class break.
//   no_firability_split     true when split_by_firability leaves the class
//                           whole.
//
// The splits return true with the two pieces written into `pieces` (piece
// a: the states meeting the cutting constraint; piece b: the others); they
// never change their inputs. Sums and differences are range-checked
// (BoundOverflow). A transition missing where the caller guarantees its
// presence is an internal error.
#include <cstdint>
#include <span>
#include <vector>

#include "explore/classes/firing_domain.hpp"
#include "net/time_bound.hpp"

namespace vesk::refinement {

using classes::BoundWord;
using classes::FiringDomain;

struct SplitPieces {
  FiringDomain a;
  FiringDomain b;
};

// Reused buffers of restrict_by_successor and split_by_successor.
struct RestrictScratch {
  std::vector<TransitionIndex> others;  // the persistent transitions without t
  std::vector<std::size_t> source_positions;
  std::vector<std::size_t> target_positions;
  std::vector<std::size_t> newly_enabled;
};

// The position of t among the domain's transitions (first match).
std::size_t transition_position(std::span<const TransitionIndex> transitions, TransitionIndex t);

bool close_firing_domain(FiringDomain& d);

bool restrict_by_successor(std::span<const TransitionIndex> persistent, FiringDomain& source,
                           FiringDomain& target, TransitionIndex t, std::span<const TimeInterval> intervals,
                           bool inclusion, RestrictScratch& scratch);

bool split_by_firability(std::span<const TimeInterval> intervals, const FiringDomain& d, std::size_t p,
                         SplitPieces& pieces);

bool no_firability_split(std::span<const TimeInterval> intervals, const FiringDomain& d, TransitionIndex t);

bool split_by_successor(std::span<const TransitionIndex> staying, const FiringDomain& target,
                        const FiringDomain& d, TransitionIndex t, std::span<const TimeInterval> intervals,
                        RestrictScratch& scratch, SplitPieces& pieces);

}  // namespace vesk::refinement
