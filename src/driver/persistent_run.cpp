/*
 * Runs the persistent-set mode in two timed stages. A pre-step computes the transition components
 * and turns them into the cluster table of the expansion rule; the marking builders then use that
 * rule to build the graph. The summary carries both times to the output step.
 */
#include "driver/persistent_run.hpp"

#include <ostream>
#include <string>

#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/run_frame.hpp"
#include "explore/marking/builders.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/persistent/transition_components.hpp"
#include "net/failures.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

RunEnd run_persistent_set_mode(const Net& net, const options::OptionCells& options,
                               const RunStreams& streams) {
  // The data instance needs the module's binding.
  if (options.data_module_net && net.data_module == nullptr) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    // Refusal comes before the pre-step, so no work is done and no header written for it.
    streams.error->flush();
    throw Bye{};
  }
  // The pre-step has its own clock, stopped before the header is written, so the two times do not
  // overlap.
  const driver::CpuReading prestep_start = driver::read_cpu_times();
  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  marking::ExpansionRule rule;
  rule.form = marking::ExpansionForm::persistent_set;
  rule.multienabledness_limit = options.multi_enabledness_limit;
  rule.enabled_lower_bound = options.enabled_lower_bound;
  // The clusters are computed once from the net's tables and stay fixed for the whole exploration.
  rule.clusters = persistent::cluster_table(persistent::net_transition_components(tables));
  const std::string prestep_time = driver::elapsed_cpu_text(prestep_start);

  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const driver::CpuReading start = driver::read_cpu_times();

  const marking::ExplorationSettings settings = driver::exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count(), net.data_module != nullptr);
  marking::MarkingStore store(graph);
  // Both builders take the same arguments; only the order in which states are explored differs.
  const marking::ExplorationResult result =
      settings.depth_first ? marking::build_marking_graph_dfs(tables, rule, settings, cells, store)
                           : marking::build_marking_graph_bfs(tables, rule, settings, cells, store);

  driver::ConstructionSummary summary = driver::marking_summary(result, cells);
  // Set after marking_summary, which returns a new summary without it.
  summary.prestep_time = prestep_time;
  driver::run_epilogue(*streams.error, driver::EpilogueSettings{options.debug, true}, store, start,
                       summary.construction_time);

  return write_marking_results(net, output_settings(options), streams, graph, result.root, summary);
}

}  // namespace vesk::driver
