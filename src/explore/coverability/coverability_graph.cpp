/*
 * Runs the marking explorer with coverability cells of its own, then pairs its result with the
 * flag those cells hold.
 */
#include "explore/coverability/coverability_graph.hpp"

#include "explore/marking/coverability_path.hpp"

namespace vesk::coverability {

CoverabilityResult build_coverability_graph(const marking::ExplorationNet& net,
                                            const marking::ExplorationSettings& settings,
                                            std::int32_t threshold, marking::ExplorationCells& cells,
                                            marking::MarkingStore& store) {
  marking::CoverabilityCells coverability{threshold, true};
  CoverabilityResult result;
  result.exploration = marking::build_coverability_graph_bfs(net, settings, coverability, cells, store);
  // Read after the search, because the explorer receives these cells and the flag reports on the
  // whole run.
  result.bounded = coverability.bounded;
  return result;
}

}  // namespace vesk::coverability
