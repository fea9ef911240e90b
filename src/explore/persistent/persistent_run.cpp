/*
 * Takes a net from its tables to printed results, timing two stages on the way. The net is turned
 * into exploration tables, and the groups of dependent transitions computed from them reach the
 * marking builder through its expansion rule. The builder works through a store tied to the graph;
 * once the store is released, the output and analysis steps use the graph, its root and the
 * summary. The steps share that summary, so its fields are filled before the output step reads
 * them.
 */
#include "explore/persistent/persistent_run.hpp"

#include <ostream>

#include "driver/progress.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "explore/marking/builders.hpp"
#include "explore/marking/exploration_net.hpp"
#include "net/failures.hpp"
#include "report/report_header.hpp"

namespace vesk::persistent {

// Copies the shared member lists so that the rule can be indexed directly by transition. Groups
// {0, 2} and {1} become the entries {0, 2}, {1}, {0, 2}: a group of k transitions is stored k
// times.
std::vector<std::vector<std::uint32_t>> cluster_table(const TransitionComponents& components) {
  std::vector<std::vector<std::uint32_t>> table(components.transition_count());
  for (std::uint32_t t = 0; t < components.transition_count(); ++t) {
    const auto m = components.members(t);
    table[t].assign(m.begin(), m.end());
  }
  return table;
}

void run_persistent_set_mode(const Net& net, cli::OptionCells& options, const driver::RunStreams& streams) {
  // The persistent sets of data states (nets with a data module) are not
  // part of this construction.
  if (options.data_module_net) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    // Flushed before the throw, because control does not come back here.
    streams.error->flush();
    throw Bye{};
  }
  const std::int64_t prestep_start = driver::cpu_time_nanoseconds();
  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  marking::ExpansionRule rule;
  rule.form = marking::ExpansionForm::persistent_set;
  rule.multienabledness_limit = options.multi_enabledness_limit;
  rule.enabled_lower_bound = options.enabled_lower_bound;
  // Data-module nets have already left, so the relation drawn from the places is used without an
  // independence test.
  rule.clusters = cluster_table(compute_transition_components(dependency_inputs(tables)));
  driver::ConstructionSummary summary;
  summary.prestep_time = driver::time_text(driver::cpu_time_nanoseconds() - prestep_start);

  report::print_verbose_header(net, options, *streams.output);
  // Read after the header is printed, so that printing counts in neither of the two times.
  const std::int64_t construction_start = driver::cpu_time_nanoseconds();

  marking::ExplorationSettings settings;
  settings.explore = options.explore;
  settings.stopping_test = options.stopping_test;
  settings.depth_first = options.depth_first;
  settings.liveness = options.liveness;
  settings.stats = options.stats || options.debug;
  settings.state_limit = options.state_limit;
  settings.marking_bound = options.marking_bound;
  settings.time_limit = options.time_limit;
  settings.class_inclusion = options.class_inclusion;
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count());
  marking::MarkingStore store(graph);
  const marking::ExplorationResult result =
      options.depth_first ? marking::build_marking_graph_dfs(tables, rule, settings, cells, store)
                          : marking::build_marking_graph_bfs(tables, rule, settings, cells, store);

  // The store is still needed for these figures, so they come before release(). Both the printing
  // and the release fall within the construction time.
  if (options.debug) {
    *streams.error << driver::erase_line << "isavl = " << (store.isavl() ? "true" : "false") << "\n";
    *streams.error << driver::erase_line << "space size = " << store.space_size() << " bytes\n";
  }
  store.release();
  summary.construction_time = driver::time_text(driver::cpu_time_nanoseconds() - construction_start);
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  // The counter is taken as the index of the last component, so a value of 0 is reported as 1.
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;

  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  driver::write_marking_output(net, options, out, graph, result.root, summary);
  std::string liveness_time;
  driver::finish_marking_analysis(net, options, out, graph, result.root, summary, liveness_time);
}

}  // namespace vesk::persistent
