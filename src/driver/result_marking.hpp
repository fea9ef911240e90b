#pragma once
// The output step and the result stage bound to the marking graphs of plain
// nets (modes -R, -C, -P).
#include <string>

#include "driver/driver.hpp"
#include "driver/result_stage.hpp"
#include "explore/marking/builders.hpp"
#include "explore/marking/marking_graph.hpp"
#include "lts/output_driver.hpp"

namespace vesk::driver {

// The summary of a marking-graph construction: counts, outcome, components
// and the class-limit verdict. The run adds its own fields (times, the
// numbering walk, the boundedness verdict).
ConstructionSummary marking_summary(const marking::ExplorationResult& result,
                                    const marking::ExplorationCells& cells);

// What the run hands the marking graph to once its epilogue is done: the
// output step (the REACHABILITY ANALYSIS section for the text output kinds,
// or the LTS output; a failed LTS output ends with Bye after its message),
// then the result stage, which ends the run.
RunEnd write_marking_results(const Net& net, const OutputSettings& settings, const RunStreams& streams,
                             marking::MarkingGraph& graph, marking::StateIndex root,
                             ConstructionSummary& summary);

}  // namespace vesk::driver
