#pragma once
// The coverability graph of -C and -Cm n, built breadth-first by the
// marking graph's explorer over its arena and store: the successor of every
// enabled transition is walked over the path back to the initial state,
// grown places are accelerated to omega, and the result is found in or
// added to the store in its plain order.
#include <cstdint>

#include "explore/marking/builders.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/marking/marking_store.hpp"

namespace vesk::coverability {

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
