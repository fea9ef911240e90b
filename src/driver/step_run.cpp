/*
 * Runs a covering-step analysis from the option cells to the run's ending. The net is first turned
 * into tables and dependency components, timed apart as the pre-step; the construction then asks
 * for enabled transitions and effects through callbacks and fills a step graph. Its counts and
 * outcome go into a ConstructionSummary, which feeds the report or LTS output and then the
 * liveness section, all reading the graph through one StepGraphView. The summary must be filled
 * before the report record is made from it.
 */
#include "driver/step_run.hpp"

#include <ostream>
#include <string>

#include "driver/exploration_settings.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/persistent/transition_components.hpp"
#include "explore/steps/step_graph.hpp"
#include "explore/steps/step_view.hpp"
#include "lts/graph_writers.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "report/reachability_report.hpp"
#include "report/report_header.hpp"
#include "report/step_listing.hpp"

namespace vesk::driver {

namespace {

// The step construction reads the option cells through the same settings
// as the marking constructions; only the observable transitions are its own.
steps::StepSettings step_settings(const options::OptionCells& options, steps::StepRule rule,
                                  std::uint32_t transitions, std::ostream* error) {
  const marking::ExplorationSettings common = driver::exploration_settings(options);
  steps::StepSettings s;
  s.rule = rule;
  s.explore = common.explore;
  s.observable.assign(transitions, 0);
  // Turns the list into one flag per transition and skips indices the net does not have: with 3
  // transitions, the list {1, 5} gives the flags 0, 1, 0.
  for (std::uint32_t t : options.observable_transitions) {
    if (t < transitions) s.observable[t] = 1;
  }
  s.depth_first = common.depth_first;
  s.liveness = common.liveness;
  s.stopping_test = common.stopping_test;
  s.state_limit = common.state_limit;
  s.marking_bound = common.marking_bound;
  s.time_limit = common.time_limit;
  s.statistics = common.stats;
  s.inclusion = common.class_inclusion;
  s.error = error;
  return s;
}

}  // namespace

RunEnd run_covering_steps(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  // The data instance needs the module's binding.
  if (options.data_module_net && net.data_module == nullptr) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    // Bye stands for an error already reported, so the message has to be out before the throw.
    streams.error->flush();
    throw Bye{};
  }
  // Resolved before the pre-step and the header, so an unknown variant ends the run with nothing
  // written to the output stream.
  const auto rule = steps::step_rule_of(options.v_variant);
  if (!rule) throw InternalError("unknown covering step variant, please report it");

  // Pre-step: the dependency components, timed on their own.
  const driver::CpuReading prestep_start = driver::read_cpu_times();
  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  const persistent::TransitionComponents components = persistent::net_transition_components(tables);
  driver::ConstructionSummary summary;
  summary.prestep_time = driver::elapsed_cpu_text(prestep_start);

  // Printed after the pre-step time is taken and before the construction clock starts, so its cost
  // counts in neither.
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const driver::CpuReading start = driver::read_cpu_times();

  MarkingWorkspace workspace = make_marking_workspace(static_cast<std::int32_t>(tables.place_count()));
  const EnablingLimits limits{options.multi_enabledness_limit, options.enabled_lower_bound};
  steps::StepNet step_net;
  step_net.transition_count = tables.transition_count();
  step_net.initial = tables.initial_marking();
  // This callback and the next capture by reference: `tables`, `net`, `limits` and `workspace`
  // must stay alive while the construction can call them. The one workspace serves every enabling
  // query, so the queries must not overlap.
  step_net.effect = [&](std::uint32_t t) { return tables.effect(t); };
  step_net.enabled = [&](SparseMarkingView m, std::vector<TransitionIndex>& out) {
    return list_enabled_transitions(net, limits, workspace, m, out);
  };
  step_net.data = net.data_module.get();
  steps::StepGraph graph = steps::build_covering_step_graph(
      step_net, components, step_settings(options, *rule, tables.transition_count(), streams.error));

  // The -debug lines read the store before it is released, and the construction time is taken
  // last, so it covers both. The view below is built on this same store, so release() must leave
  // in place what the output reads.
  driver::run_epilogue(*streams.error, driver::EpilogueSettings{options.debug, true}, graph.store, start,
                       summary.construction_time);
  summary.edge_count = graph.transitions;
  summary.state_count = graph.states;
  summary.outcome = graph.outcome;
  summary.component_count = graph.component_count;
  summary.class_limit_reached = graph.count_limit_reached;

  // -Vq explores breadth-first whatever -df says, and so do its walks.
  OutputSettings settings = output_settings(options);
  if (*rule == steps::StepRule::Vq) {
    // The two settings records hold separate copies of the order. finish_analysis picks its walk
    // from the report's copy, so changing only the LTS one would leave the liveness walk
    // depth-first under -df.
    settings.report.depth_first = false;
    settings.lts.depth_first = false;
  }
  steps::StepGraphView view(graph.store);
  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  const report::ReachabilityReportRun run = driver::reachability_report_run(summary);
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::print_reachability_report(
        net, settings.report, run, view, graph.root, stream, heading, verbosity,
        [&](report::TextBuffer& text, steps::EntryRef s) {
          report::write_step_marking_line(net, view, s, settings.report.label_state_props, text);
        },
        [&](report::TextBuffer& text, steps::EntryRef s) {
          report::write_step_successor_line(net, view, s, settings.report.label_transition_props, text);
        });
  };
  while_writing([&] {
    const auto properties = lts::marking_state_properties(net, view, settings.lts);
    lts::write_transition_system(
        settings.lts, summary.outcome, out, report,
        lts::graph_writers(net, settings.lts, summary.outcome, *streams.output, view, graph.root, properties,
                           {summary.state_count, summary.edge_count}));
    std::string liveness_time;
    // Kept inside while_writing, so memory running out during the liveness computation is also
    // reported as running out while writing.
    finish_analysis(net, settings.report, out, view, graph.root, summary, liveness_time);
  });
  return run_end(summary.outcome);
}

}  // namespace vesk::driver
