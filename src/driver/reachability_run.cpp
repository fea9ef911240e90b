// The -R run: the graph of markings, or of data states for a net with a data
// module.
#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/run_frame.hpp"
#include "explore/marking/builders.hpp"
#include "options/option_cells.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

marking::ExpansionRule reachability_rule(const options::OptionCells& options) {
  marking::ExpansionRule rule;
  rule.form = marking::ExpansionForm::reachability;
  rule.multienabledness_limit = options.multi_enabledness_limit;
  rule.enabled_lower_bound = options.enabled_lower_bound;
  // Any relation read switches the filter on: a disabling link withholds
  // under "IPTPN" even when the net has no priority.
  rule.priorities = options.priority_net;
  rule.disabling_blocks = options.iptpn;
  return rule;
}

}  // namespace

RunEnd run_reachability_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  const marking::ExplorationSettings settings = exploration_settings(options);
  const marking::ExpansionRule rule = reachability_rule(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count(), net.data_module != nullptr);
  marking::MarkingStore store(graph);
  const marking::ExplorationResult result =
      settings.depth_first ? marking::build_marking_graph_dfs(tables, rule, settings, cells, store)
                           : marking::build_marking_graph_bfs(tables, rule, settings, cells, store);

  ConstructionSummary summary = marking_summary(result, cells);
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);
  summary.renumber = graph.number_by_cursor();

  return write_marking_results(net, output_settings(options), streams, graph, result.root, summary);
}

}  // namespace vesk::driver
