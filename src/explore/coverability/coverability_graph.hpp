#pragma once
// The coverability graph of -C and -Cm n, built breadth-first over the
// marking graph's arena and store: the successor of every enabled transition
// is compared with the states on the path back to the initial state, grown
// places are accelerated to omega, and the result is found in or added to
// the store in its plain order.
#include <cstdint>
#include <span>
#include <vector>

#include "explore/coverability/coverability_step.hpp"
#include "explore/marking/builders.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/marking/marking_store.hpp"

namespace vesk::coverability {

struct CoverabilityScratch {
  std::vector<std::int32_t> dense;
  std::vector<std::uint32_t> words;
  std::uint32_t overflow_place = 0;  // set with an unset result
};

// The successor of the state `start` (whose counts are `marking`, one per
// place) by transition t. Without a start state (no_state) nothing is
// compared and a new state gets no parent. Old: a state on the path or in
// the store with the successor's marking; New: the state added; unset: a
// finite count would pass the largest count a marking holds, at
// scratch.overflow_place (nothing is stored).
marking::InsertResult lookup_and_step(marking::MarkingStore& store, const marking::ExplorationNet& net,
                                      std::span<const std::int32_t> marking, std::uint32_t t,
                                      marking::StateIndex start, CoverabilityCells& cells,
                                      CoverabilityScratch& scratch);

struct CoverabilityResult {
  marking::ExplorationResult exploration;
  bool bounded = true;  // no successor strictly covered a state on its path
};

// settings.coverability_mode is implied; -df is not read.
CoverabilityResult build_coverability_graph(const marking::ExplorationNet& net,
                                            const marking::ExplorationSettings& settings,
                                            std::int32_t threshold, marking::ExplorationCells& cells,
                                            marking::MarkingStore& store);

}  // namespace vesk::coverability
