/*
 * Carries a coverability run from the options to the printed analysis. The net becomes exploration
 * tables, the options become settings, and the explorer fills a graph through a store built on it.
 * The result is then condensed into a summary, which the output and analysis steps receive with
 * the graph and its root. The graph therefore has to outlive the store's release.
 */
#include "explore/coverability/coverability_run.hpp"

#include <ostream>

#include "driver/progress.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "explore/coverability/coverability_graph.hpp"
#include "explore/marking/exploration_net.hpp"
#include "report/report_header.hpp"

namespace vesk::coverability {

void run_coverability_mode(const Net& net, cli::OptionCells& options, const driver::RunStreams& streams) {
  // Settled before the header is printed, since the header is given these same options and so
  // receives the cleared flag and the added -dt.
  if (options.data_module_net) {
    options.data_module_net = false;
    options.applied_options_text += " -dt";
    *streams.error << "WARNING: data forgotten\n";
    streams.error->flush();
  }
  report::print_verbose_header(net, options, *streams.output);
  const std::int64_t construction_start = driver::cpu_time_nanoseconds();

  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  marking::ExplorationSettings settings;
  settings.explore = options.explore;
  settings.stopping_test = options.stopping_test;
  settings.liveness = options.liveness;
  // Debugging turns statistics on even when they were not asked for.
  settings.stats = options.stats || options.debug;
  settings.state_limit = options.state_limit;
  settings.marking_bound = options.marking_bound;
  settings.time_limit = options.time_limit;
  settings.coverability_mode = true;
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count());
  marking::MarkingStore store(graph);
  const CoverabilityResult built =
      build_coverability_graph(tables, settings, options.coverability_threshold, cells, store);
  const marking::ExplorationResult& result = built.exploration;

  if (options.debug) {
    *streams.error << driver::erase_line << "isavl = " << (store.isavl() ? "true" : "false") << "\n";
    *streams.error << driver::erase_line << "space size = " << store.space_size() << " bytes\n";
  }
  // The debug lines above query the store, so they must stay ahead of the release.
  store.release();
  driver::ConstructionSummary summary;
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  // A completed graph with an omega place proves the net unbounded; no pair
  // of states stands witness for it.
  if (summary.outcome.is_completed() && !built.bounded) summary.outcome = {OutcomeKind::unbounded};
  summary.bounded = built.bounded;
  // The counter is one below the number reported: 0 gives one component, 4 gives five.
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  // The measured span starts after the header and takes in the tables, the search, the debug lines
  // and the release, but none of the output below.
  summary.construction_time = driver::time_text(driver::cpu_time_nanoseconds() - construction_start);

  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  driver::write_marking_output(net, options, out, graph, result.root, summary);
  std::string liveness_time;
  driver::finish_marking_analysis(net, options, out, graph, result.root, summary, liveness_time);
}

}  // namespace vesk::coverability
