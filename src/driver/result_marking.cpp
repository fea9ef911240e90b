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
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  return summary;
}

namespace {

void write_marking_output(const Net& net, const OutputSettings& settings, const lts::OutputStreams& streams,
                          marking::MarkingGraph& graph, marking::StateIndex root,
                          ConstructionSummary& summary) {
  const report::ReachabilityReportRun run = reachability_report_run(summary);
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::MarkingListing<marking::MarkingGraph> listing(net, graph, settings.report.label_state_props,
                                                          settings.report.label_transition_props);
    report::print_reachability_report(
        net, settings.report, run, graph, root, stream, heading, verbosity,
        [&](report::TextBuffer& out, marking::StateIndex s) { listing.state_line(out, s); },
        [&](report::TextBuffer& out, marking::StateIndex s) { listing.successor_line(out, s); });
  };
  lts::write_transition_system(settings.lts, summary.outcome, streams, report);
}

}  // namespace

RunEnd write_marking_results(const Net& net, const OutputSettings& settings, const RunStreams& streams,
                             marking::MarkingGraph& graph, marking::StateIndex root,
                             ConstructionSummary& summary) {
  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  write_marking_output(net, settings, out, graph, root, summary);
  std::string liveness_time;
  finish_analysis(net, settings.report, out, graph, root, summary, liveness_time);
  return run_end(summary.outcome);
}

}  // namespace vesk::driver
