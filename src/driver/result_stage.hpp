#pragma once
// What follows every construction once its output step is done: the
// liveness gate, the liveness flags (timed), and the LIVENESS ANALYSIS
// section with the digest table. One routine for every mode family; the
// family's store view and numbering come in as the view.
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "driver/driver.hpp"
#include "driver/run_frame.hpp"
#include "graph/exploration_outcome.hpp"
#include "graph/stored_graph.hpp"
#include "lts/graph_writers.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"
#include "report/liveness_flags.hpp"
#include "report/liveness_report.hpp"
#include "report/net_view.hpp"
#include "report/reachability_report.hpp"
#include "report/report_settings.hpp"

namespace vesk::driver {

// The settings of the output step and of the result stage, taken from the
// option cells once, when a run's output starts.
struct OutputSettings {
  report::ReportSettings report;
  lts::LtsSettings lts;
};

OutputSettings output_settings(const options::OptionCells& options);

RunEnd run_end(const ExplorationOutcome& outcome);

// What a construction and its epilogue hand to the output step and to the
// result stage.
struct ConstructionSummary {
  std::int64_t edge_count = 0;
  std::int64_t state_count = 0;
  ExplorationOutcome outcome;
  // Components numbered by the construction: 0 .. component_count - 1.
  std::int32_t component_count = 0;
  // Cleared when the construction found a place unbounded.
  bool bounded = true;
  std::string prestep_time;  // "" outside -P and -V
  std::string construction_time;
  // Run-wide latch of the "class limit reached" verdict.
  bool class_limit_reached = false;
  // The numbers shown come from a numbering walk.
  bool renumber = false;
  // What an LTS output of the graph holds, when that is not the counts
  // above: a refinement cut by a limit counts every class it created, but
  // its output walks only the classes and edges that the root reaches.
  std::optional<lts::LtsCounts> written;
};

// The gate: flags only after a completed exploration, and only when
// something will print them (the text report's liveness section, or the
// digest after an LTS output).
bool liveness_flags_wanted(const ExplorationOutcome& outcome, const report::ReportSettings& settings);

// What the REACHABILITY ANALYSIS section reads of the summary. The section
// latches the class-limit verdict into the summary, which must therefore outlive
// the returned record.
report::ReachabilityReportRun reachability_report_run(ConstructionSummary& summary);

template <graph::StoredGraphView G>
void finish_analysis(const Net& net, const report::ReportSettings& settings,
                     const lts::OutputStreams& streams, G& g, typename G::State root,
                     const ConstructionSummary& summary, std::string& liveness_time) {
  const CpuReading start = read_cpu_times();
  report::LivenessFlags flags;
  report::LivenessResult<typename G::State> result;
  const bool wanted = liveness_flags_wanted(summary.outcome, settings);
  if (wanted) {
    const graph::WalkOrder order =
        settings.depth_first ? graph::WalkOrder::depth_first : graph::WalkOrder::breadth_first;
    result = report::compute_liveness_flags(g, root, summary.component_count, report::transition_count(net),
                                            order, flags);
  }
  liveness_time = elapsed_cpu_text(start);
  report::LivenessReportRun run;
  run.edge_count = summary.edge_count;
  run.state_count = summary.state_count;
  run.outcome = summary.outcome;
  run.output = streams.output;
  run.digest = streams.digest;
  run.liveness_time = liveness_time;
  run.bounded = summary.bounded;
  report::print_liveness_report(net, settings, run, g, wanted ? &result : nullptr, wanted ? &flags : nullptr);
}

// Runs part of the output step: memory running out there is reported as
// running out while writing.
template <class Write>
void while_writing(Write&& write) {
  try {
    write();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory{Activity::writing};
  }
}

// The output step and the result stage of a finished graph: the REACHABILITY
// ANALYSIS section (or the LTS output), then the liveness flags and the
// LIVENESS ANALYSIS section. `listing` writes a state's entry
// (`state_line(out, s)`) and its successor line (`successor_line(out, s)`);
// the LTS writers read the states' markings through the graph.
template <graph::StoredGraphView G, class Listing>
RunEnd write_graph_results(const Net& net, const OutputSettings& settings, const RunStreams& streams,
                           G& graph, typename G::State root, ConstructionSummary& summary, Listing& listing) {
  using State = typename G::State;
  const lts::OutputStreams out{streams.output, streams.digest, streams.error};
  const report::ReachabilityReportRun run = reachability_report_run(summary);
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    report::print_reachability_report(
        net, settings.report, run, graph, root, stream, heading, verbosity,
        [&](report::TextBuffer& text, State s) { listing.state_line(text, s); },
        [&](report::TextBuffer& text, State s) { listing.successor_line(text, s); });
  };
  while_writing([&] {
    const auto properties = lts::marking_state_properties(net, graph, settings.lts);
    lts::write_transition_system(
        settings.lts, summary.outcome, out, report,
        lts::graph_writers(net, settings.lts, summary.outcome, *streams.output, graph, root, properties,
                           summary.written.value_or(lts::LtsCounts{summary.state_count, summary.edge_count})));
    std::string liveness_time;
    finish_analysis(net, settings.report, out, graph, root, summary, liveness_time);
  });
  return run_end(summary.outcome);
}

}  // namespace vesk::driver
