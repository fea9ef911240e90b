#include "driver/result_marking.hpp"

#include "report/marking_listing.hpp"
#include "report/reachability_report.hpp"

namespace vesk::driver {

void write_marking_output(const Net& net, cli::OptionCells& options,
                          const lts::OutputStreams& streams, marking::MarkingGraph& graph,
                          marking::StateIndex root, ConstructionSummary& summary) {
  report::ReachabilityReportRun run;
  run.edge_count = summary.edge_count;
  run.state_count = summary.state_count;
  run.outcome = summary.outcome;
  run.prestep_time = summary.prestep_time;
  run.construction_time = summary.construction_time;
  run.class_limit_reached = &summary.class_limit_reached;
  run.renumber = summary.renumber;
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::MarkingListing<marking::MarkingGraph> listing(net, graph, options.label_state_props,
                                                          options.label_transition_props);
    report::print_reachability_report(
        net, options, run, graph, root, stream, heading, verbosity,
        [&](report::TextBuffer& out, marking::StateIndex s) { listing.state_line(out, s); },
        [&](report::TextBuffer& out, marking::StateIndex s) { listing.successor_line(out, s); });
  };
  lts::write_transition_system(options, summary.outcome, streams, report);
}

void finish_marking_analysis(const Net& net, cli::OptionCells& options,
                             const lts::OutputStreams& streams, marking::MarkingGraph& graph,
                             marking::StateIndex root, const ConstructionSummary& summary,
                             std::string& liveness_time) {
  finish_analysis(net, options, streams, graph, root, summary, liveness_time);
}

}  // namespace vesk::driver
