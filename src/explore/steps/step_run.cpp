/*
 * Runs a covering step analysis from options to printed results. It computes the dependency
 * components, wraps the net's tables in a StepNet, has the step graph built, and copies counts,
 * times and outcome into a summary. The output driver and the closing analysis then read the
 * finished graph through one view, so the graph has to stay alive until the function ends.
 */
#include "explore/steps/step_run.hpp"

#include <ostream>

#include "driver/progress.hpp"
#include "driver/result_stage.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/persistent/transition_components.hpp"
#include "explore/steps/step_graph.hpp"
#include "explore/steps/step_output.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "report/reachability_report.hpp"
#include "report/report_header.hpp"

namespace vesk::steps {

namespace {

// Translates the command's options into the settings of the construction.
StepSettings step_settings(const cli::OptionCells& options, StepRule rule, std::uint32_t transitions,
                           std::ostream* error) {
  StepSettings s;
  s.rule = rule;
  s.explore = options.explore;
  s.observable.assign(transitions, 0);
  for (std::uint32_t t : options.observable_transitions) {
    // The list becomes one byte per transition, and numbers out of range are skipped: with 4
    // transitions, the list 1, 3, 7 gives 0, 1, 0, 1.
    if (t < transitions) s.observable[t] = 1;
  }
  s.depth_first = options.depth_first;
  s.liveness = options.liveness;
  s.stopping_test = options.stopping_test;
  s.state_limit = options.state_limit;
  s.marking_bound = options.marking_bound;
  s.time_limit = options.time_limit;
  s.statistics = options.stats || options.debug;
  s.inclusion = options.class_inclusion;
  s.error = error;
  return s;
}

void write_store_statistics(std::ostream& err, const StepStore& store) {
  err << driver::erase_line << "isavl = " << (store.is_avl() ? "true" : "false") << "\n";
  err << driver::erase_line << "space size = " << store.bytes() << " bytes\n";
}

}  // namespace

void run_covering_steps(const Net& net, cli::OptionCells& options, const driver::RunStreams& streams) {
  // The covering steps of data states (nets with a data module) are not
  // part of this construction.
  if (options.data_module_net) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    // Flushed first, because the throw leaves the function with nothing further written here.
    streams.error->flush();
    throw Bye{};
  }
  const auto rule = step_rule_of(options.v_variant);
  if (!rule) throw InternalError("unknown covering step variant, please report it");
  // The builder goes breadth-first for Vq in any case; changing the option itself makes the later
  // report and output calls see the same order.
  if (*rule == StepRule::Vq) options.depth_first = false;

  // Pre-step: the dependency components, timed on their own.
  const std::int64_t prestep_start = driver::cpu_time_nanoseconds();
  const marking::ExplorationNet tables = marking::make_exploration_net(net);
  const persistent::TransitionComponents components =
      persistent::compute_transition_components(persistent::dependency_inputs(tables));
  driver::ConstructionSummary summary;
  // The pre-step time is taken before the header is printed and the construction clock starts
  // after it, so neither includes the header.
  summary.prestep_time = driver::time_text(driver::cpu_time_nanoseconds() - prestep_start);

  report::print_verbose_header(net, options, *streams.output);
  const std::int64_t construction_start = driver::cpu_time_nanoseconds();

  MarkingWorkspace workspace = make_marking_workspace(static_cast<std::int32_t>(tables.place_count()));
  const EnablingLimits limits{options.multi_enabledness_limit, options.enabled_lower_bound};
  // The data pointer keeps its null default, since nets with a data module have already left
  // above.
  StepNet step_net;
  step_net.transition_count = tables.transition_count();
  step_net.initial = tables.initial_marking();
  // Both functions hold references to locals of this call (the tables, limits and workspace), so
  // step_net must not outlive it. The workspace is reused from one marking to the next.
  step_net.effect = [&](std::uint32_t t) { return tables.effect(t); };
  step_net.enabled = [&](SparseMarkingView m, std::vector<TransitionIndex>& out) {
    return list_enabled_transitions(net, limits, workspace, m, out);
  };
  // The explorer keeps only a reference to the settings, a temporary that lives until the build
  // returns. With explore off, the graph comes back with no root and the outcome no_reach, and
  // still goes through the reporting below.
  StepGraph graph = build_covering_step_graph(step_net, components,
                                              step_settings(options, *rule, tables.transition_count(),
                                                            streams.error));

  // The figures are read before the tree is released, so they describe the store as the search
  // left it. Both steps fall within the construction time.
  if (options.debug) write_store_statistics(*streams.error, graph.store);
  graph.store.release_tree();
  summary.construction_time = driver::time_text(driver::cpu_time_nanoseconds() - construction_start);
  summary.edge_count = graph.transitions;
  summary.state_count = graph.states;
  summary.outcome = graph.outcome;
  summary.component_count = graph.component_count;
  summary.class_limit_reached = graph.count_limit_reached;

  StepGraphView view(graph.store);
  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  // A copy of its own, shared by pointer between report runs, so that a change made through it
  // would not reach the summary.
  bool class_limit = summary.class_limit_reached;
  // Each call fills a fresh run from the summary, so the same report can go to several streams
  // with different headings. The two inner functions supply the marking and successor lines of a
  // state.
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::ReachabilityReportRun run;
    run.edge_count = summary.edge_count;
    run.state_count = summary.state_count;
    run.outcome = summary.outcome;
    run.prestep_time = summary.prestep_time;
    run.construction_time = summary.construction_time;
    run.class_limit_reached = &class_limit;
    report::print_reachability_report(
        net, options, run, view, graph.root, stream, heading, verbosity,
        [&](report::TextBuffer& text, EntryRef s) {
          write_step_marking_line(net, view, s, options.label_state_props, text);
        },
        [&](report::TextBuffer& text, EntryRef s) {
          write_step_successor_line(net, view, s, options.label_transition_props, text);
        });
  };
  lts::write_transition_system(options, summary.outcome, out, report);
  std::string liveness_time;
  driver::finish_analysis(net, options, out, view, graph.root, summary, liveness_time);
}

}  // namespace vesk::steps
