/*
 * Connects explorations over markings to the common output step. One function turns a result and
 * its cells into a summary, the other wraps the graph in a marking listing and writes it; callers
 * run the epilogue between the two.
 */
#include "driver/result_marking.hpp"

#include "report/marking_listing.hpp"
#include "report/reachability_report.hpp"

namespace vesk::driver {

ConstructionSummary marking_summary(const marking::ExplorationResult& result,
                                    const marking::ExplorationCells& cells) {
  ConstructionSummary summary;
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  // The counter is one below the number of components: -1 gives 0, and 4 gives 5.
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  return summary;
}

RunEnd write_marking_results(const Net& net, const OutputSettings& settings, const RunStreams& streams,
                             marking::MarkingGraph& graph, marking::StateIndex root,
                             ConstructionSummary& summary) {
  report::MarkingListing<marking::MarkingGraph> listing(net, graph, settings.report.label_state_props,
                                                        settings.report.label_transition_props);
  return write_graph_results(net, settings, streams, graph, root, summary, listing);
}

}  // namespace vesk::driver
