#pragma once
// The coverability step (-C, -Cm n) as plainly as it reads, on sparse
// markings: the coverage test against every state on the path back to the
// initial state, and the acceleration that turns grown places into omega.
// The tests hold the program's walk over the stopping test's chain
// (explore/marking/coverability_path.hpp) against it.
//
// The step is written over a store through two accessors:
//   marking_of(state) -> SparseMarkingView
//   parent_of(state)  -> std::optional<state>   (the state's link: its parent)
#include <cstdint>
#include <optional>

#include "explore/marking/coverability_path.hpp"
#include "net/marking.hpp"

namespace vesk::coverability {

enum class Coverage : std::uint8_t { equal, strictly_covered, not_covered };

// How `a` relates to `s`: equal, strictly covered by s (s is at least a on
// every place and more on one), or not covered. Omega covers every count and
// two omegas are equal.
Coverage coverage_of(SparseMarkingView a, SparseMarkingView s);

// marking + delta into out, an omega count staying omega whatever the change;
// places that end at 0 are left out. No bound is checked.
void add_marking_delta_omega(SparseMarkingView delta, SparseMarkingView marking, SparseMarking& out);

// The successor s accelerated against a covered marking a (a must be covered
// by s): every place where s holds more than a, or that a leaves empty,
// becomes omega.
void accelerate_marking(SparseMarkingView a, SparseMarkingView s, SparseMarking& out);

// The same under -Cm n (n > 0): a grown place becomes omega only when a
// itself holds at least n tokens there; places absent from a never do.
void accelerate_marking_threshold(SparseMarkingView a, SparseMarkingView s, std::int32_t threshold,
                                  SparseMarking& out);

using marking::CoverabilityCells;

// Computes the successor of `start`'s marking by `delta` and walks the path
// from `start` back to the initial state. Returns the first state on the path
// whose marking equals the (possibly accelerated) successor; otherwise leaves
// the successor in `successor` for the caller to look up in or add to its
// store, with `start` as the new state's parent. Without a start state the
// successor of `marking` is computed and nothing is compared.
// What a walk met, for the tests to tell that their nets reach each case.
struct WalkCounts {
  std::size_t accelerated = 0;  // strict coverings met
  bool equal_after_covering = false;  // the state returned lies beyond one
};

template <class State, class MarkingOf, class ParentOf>
std::optional<State> step_along_path(SparseMarkingView delta, SparseMarkingView marking,
                                     std::optional<State> start, CoverabilityCells& cells,
                                     MarkingOf&& marking_of, ParentOf&& parent_of, SparseMarking& successor,
                                     SparseMarking& scratch, WalkCounts* counts = nullptr) {
  WalkCounts met;
  add_marking_delta_omega(delta, marking, successor);
  for (std::optional<State> a = start; a.has_value(); a = parent_of(*a)) {
    const SparseMarkingView am = marking_of(*a);
    switch (coverage_of(am, successor)) {
      case Coverage::equal:
        met.equal_after_covering = met.accelerated > 0;
        if (counts != nullptr) *counts = met;
        return a;
      case Coverage::strictly_covered:
        ++met.accelerated;
        cells.bounded = false;
        if (cells.threshold == 0) {
          accelerate_marking(am, successor, scratch);
        } else {
          accelerate_marking_threshold(am, successor, cells.threshold, scratch);
        }
        successor.swap(scratch);
        break;
      case Coverage::not_covered: break;
    }
  }
  if (counts != nullptr) *counts = met;
  return std::nullopt;
}

}  // namespace vesk::coverability
