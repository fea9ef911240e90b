#pragma once
// The output step and the result stage bound to the marking graphs of plain
// nets (modes -R, -C, -P). The run calls write_marking_output right after its
// epilogue, then finish_marking_analysis, which ends the run.
#include <string>

#include "cli/options.hpp"
#include "driver/result_stage.hpp"
#include "explore/marking/marking_graph.hpp"
#include "lts/output_driver.hpp"

namespace vesk::driver {

// The REACHABILITY ANALYSIS section (text output kinds) or the LTS output.
// A failed LTS output ends with Bye after its message.
void write_marking_output(const Net& net, cli::OptionCells& options,
                          const lts::OutputStreams& streams, marking::MarkingGraph& graph,
                          marking::StateIndex root, ConstructionSummary& summary);

// Liveness gate, flags, liveness time (stored in `liveness_time`), the
// LIVENESS ANALYSIS section and the digest table.
void finish_marking_analysis(const Net& net, cli::OptionCells& options,
                             const lts::OutputStreams& streams, marking::MarkingGraph& graph,
                             marking::StateIndex root, const ConstructionSummary& summary,
                             std::string& liveness_time);

}  // namespace vesk::driver
