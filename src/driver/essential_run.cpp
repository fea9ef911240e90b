// The runs of the essential state graph modes.
#include "driver/essential_run.hpp"

#include <ostream>

#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/essential/essential_explorer.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"
#include "report/essential_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

essential::EssentialSettings essential_settings(const options::OptionCells& options) {
  essential::EssentialSettings s;
  s.moves.priorities = options.priority_net;
  s.moves.disabling_blocks = options.iptpn;
  s.moves.unit_delays = options.f1_variant;
  s.successor.firing.inhibitor_arcs = options.inhibitor_net;
  s.successor.marking_bound = options.marking_bound;
  s.limits = EnablingLimits{options.multi_enabledness_limit, options.enabled_lower_bound};
  return s;
}

template <class Move>
void run_essential_construction(const Net& net, options::OptionCells& options,
                                const RunStreams& streams, CpuReading start) {
  const marking::ExplorationSettings settings = exploration_settings(options);
  const essential::EssentialSettings rules = essential_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  essential::EssentialGraph<Move> graph;
  essential::EssentialStore store(
      graph, essential::EssentialStoreSettings{settings.stopping_test > 0, settings.depth_first});
  const marking::ExplorationResult result =
      essential::explore_essential_graph(net, rules, settings, cells, graph, store);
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

  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  const report::ReachabilityReportRun run = reachability_report_run(summary);
  const report::EssentialListing<essential::EssentialGraph<Move>> listing(
      net, graph, options.label_state_props, options.label_transition_props);
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::print_reachability_report(
        net, options, run, graph, result.root, stream, heading, verbosity,
        [&](report::TextBuffer& text, essential::StateIndex s) { listing.state_block(text, s); },
        [&](report::TextBuffer& text, essential::StateIndex s) { listing.successor_line(text, s); });
  };
  // The LTS writers of essential graphs are not part of this build: the
  // default writers refuse those formats.
  lts::write_transition_system(options, summary.outcome, out, report);
  std::string liveness_time;
  finish_analysis(net, options, out, graph, result.root, summary, liveness_time);
}

}  // namespace

void run_essential_mode(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  // Nets with a data module explore data states, which come with the
  // data-module construction instances.
  if (options.data_module_net) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    streams.error->flush();
    throw Bye{};
  }
  report::print_verbose_header(net, options, *streams.output);
  const CpuReading start = read_cpu_times();
  if (options.mode_family == "-D") {
    run_essential_construction<essential::EssentialMove>(net, options, streams, start);
  } else {
    run_essential_construction<essential::EssentialStep>(net, options, streams, start);
  }
}

}  // namespace vesk::driver
