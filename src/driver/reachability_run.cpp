// The -R run of a net without a data module.
#include <string>

#include "cli/options.hpp"
#include "driver/driver.hpp"
#include "driver/result_marking.hpp"
#include "driver/run_frame.hpp"
#include "explore/marking/builders.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

marking::ExplorationSettings reachability_settings(const cli::OptionCells& options) {
  marking::ExplorationSettings s;
  s.explore = options.explore;
  s.stopping_test = options.stopping_test;
  s.depth_first = options.depth_first;
  s.liveness = options.liveness;
  s.stats = options.stats || options.debug;
  s.state_limit = options.state_limit;
  s.marking_bound = options.marking_bound;
  s.time_limit = options.time_limit;
  s.class_inclusion = options.class_inclusion;
  s.coverability_mode = options.mode_family == "-C";
  s.mode_u = options.mode_family == "-U";
  return s;
}

marking::ExpansionRule reachability_rule(const cli::OptionCells& options,
                                         const marking::ExplorationNet& tables) {
  marking::ExpansionRule rule;
  rule.form = marking::ExpansionForm::reachability;
  rule.multienabledness_limit = options.multi_enabledness_limit;
  rule.enabled_lower_bound = options.enabled_lower_bound;
  rule.priorities = tables.has_priorities();
  rule.disabling_blocks = options.iptpn;
  return rule;
}

}  // namespace

void run_reachability_mode(const Net& net, cli::OptionCells& options, const RunStreams& streams) {
  report::print_verbose_header(net, options, *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  const marking::ExplorationSettings settings = reachability_settings(options);
  const marking::ExpansionRule rule = reachability_rule(options, tables);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count());
  marking::MarkingStore store(graph);
  const marking::ExplorationResult result =
      settings.depth_first ? marking::build_marking_graph_dfs(tables, rule, settings, cells, store)
                           : marking::build_marking_graph_bfs(tables, rule, settings, cells, store);
  options.state_count = static_cast<std::uint64_t>(result.states);
  options.transition_count = static_cast<std::uint64_t>(result.transitions);

  ConstructionSummary summary;
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  summary.renumber = graph.number_by_cursor();

  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  write_marking_output(net, options, out, graph, result.root, summary);
  std::string liveness_time;
  finish_marking_analysis(net, options, out, graph, result.root, summary, liveness_time);
}

}  // namespace vesk::driver
