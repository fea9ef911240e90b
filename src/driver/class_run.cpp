// The runs of the state class graph modes.
#include "driver/class_run.hpp"

#include <ostream>

#include "options/option_cells.hpp"
#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/classes/construction_w.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "report/class_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

template <class Store>
void write_class_results(const Net& net, options::OptionCells& options, const RunStreams& streams,
                         classes::ClassGraph& graph, classes::ClassIndex root,
                         report::ClassListingKind kind, ConstructionSummary& summary) {
  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  const report::ReachabilityReportRun run = reachability_report_run(summary);
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::ClassListing<classes::ClassGraph> listing(net, graph, kind, options.label_state_props,
                                                      options.label_transition_props);
    report::print_reachability_report(
        net, options, run, graph, root, stream, heading, verbosity,
        [&](report::TextBuffer& text, classes::ClassIndex s) { listing.class_block(text, s); },
        [&](report::TextBuffer& text, classes::ClassIndex s) { listing.successor_line(text, s); });
  };
  lts::write_transition_system(options, summary.outcome, out, report);
  std::string liveness_time;
  finish_analysis(net, options, out, graph, root, summary, liveness_time);
}

}  // namespace

void run_class_mode(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  const std::string& family = options.mode_family;
  if (family != "-W" || options.multi_enabledness || options.data_module_net) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    streams.error->flush();
    throw Bye{};
  }
  report::print_verbose_header(net, options, *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationSettings settings = exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  classes::ClassGraph graph;
  classes::ClassStore<classes::IntegerDomains> store(
      graph, classes::ClassStoreSettings{settings.class_inclusion, settings.stopping_test > 0,
                                         settings.depth_first});
  classes::WConstruction construction(net, classes::w_settings(options), graph, store, *streams.error);
  const marking::ExplorationResult result =
      classes::explore_class_graph(construction, settings, cells);
  options.state_count = static_cast<std::uint64_t>(result.states);
  options.transition_count = static_cast<std::uint64_t>(result.transitions);

  ConstructionSummary summary;
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);

  const report::ClassListingKind kind{classes::BoundForm::integer, false, true};
  write_class_results<classes::ClassStore<classes::IntegerDomains>>(net, options, streams, graph,
                                                                    result.root, kind, summary);
}

}  // namespace vesk::driver
