// The runs of the state class graph modes.
#include "driver/class_run.hpp"

#include <ostream>

#include "options/option_cells.hpp"
#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_stage.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/classes/construction.hpp"
#include "lts/output_driver.hpp"
#include "net/failures.hpp"
#include "report/class_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

using classes::ConstructionKind;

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

classes::ClassStoreSettings store_settings(const marking::ExplorationSettings& settings) {
  return classes::ClassStoreSettings{settings.class_inclusion, settings.stopping_test > 0,
                                     settings.depth_first};
}

ConstructionSummary class_summary(const marking::ExplorationResult& result,
                                  const marking::ExplorationCells& cells,
                                  options::OptionCells& options) {
  options.state_count = static_cast<std::uint64_t>(result.states);
  options.transition_count = static_cast<std::uint64_t>(result.transitions);
  ConstructionSummary summary;
  summary.edge_count = result.transitions;
  summary.state_count = result.states;
  summary.outcome = result.outcome;
  summary.component_count = cells.component_counter + 1;
  summary.class_limit_reached = cells.count_limit_reached;
  return summary;
}

// The class block and edge text of each construction.
constexpr report::ClassListingKind listing_kind(ConstructionKind kind) {
  switch (kind) {
    case ConstructionKind::W:
    case ConstructionKind::Wm: return {classes::BoundForm::integer, false, true};
    case ConstructionKind::Ws:
    case ConstructionKind::Wsm: return {classes::BoundForm::time_bound, false, true};
    case ConstructionKind::S: return {classes::BoundForm::integer, true, false};
    case ConstructionKind::Strong: return {classes::BoundForm::time_bound, true, false};
  }
  return {};
}

// A run whose construction the class explorers drive directly.
template <ConstructionKind K>
void run_explorer(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  using Construction = classes::ClassConstruction<K>;
  report::print_verbose_header(net, options, *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationSettings settings = exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  classes::ClassGraph graph;
  typename Construction::Store store(graph, store_settings(settings));
  Construction construction(net, classes::construction_settings(options, K), graph, store,
                            *streams.error);
  const marking::ExplorationResult result = classes::explore_class_graph(construction, settings, cells);
  ConstructionSummary summary = class_summary(result, cells, options);
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);
  write_class_results(net, options, streams, graph, result.root, listing_kind(K), summary);
}

void run_strong_mode(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  report::print_verbose_header(net, options, *streams.output);
  const CpuReading start = read_cpu_times();
  StrongClassRun run(store_settings(exploration_settings(options)));
  std::string construction_time;
  run_strong_class_construction(net, options, streams, start, run, construction_time);
  ConstructionSummary summary = class_summary(run.result, run.cells, options);
  summary.construction_time = construction_time;
  write_class_results(net, options, streams, run.graph, run.result.root,
                      listing_kind(ConstructionKind::Strong), summary);
}

[[noreturn]] void refuse_mode(const options::OptionCells& options, const RunStreams& streams) {
  *streams.error << "mode " << options.mode_flag << " not implemented\n";
  streams.error->flush();
  throw Bye{};
}

}  // namespace

void run_strong_class_construction(const Net& net, options::OptionCells& options,
                                   const RunStreams& streams, CpuReading start, StrongClassRun& run,
                                   std::string& construction_time) {
  const marking::ExplorationSettings settings = exploration_settings(options);
  run.cells.error_stream = streams.error;
  classes::StrongConstruction construction(
      net, classes::construction_settings(options, ConstructionKind::Strong), run.graph, run.store,
      *streams.error);
  run.result = classes::explore_class_graph(construction, settings, run.cells);
  run_epilogue(*streams.error, EpilogueSettings{options.debug, options.mode_family != "-U"},
               run.store, start, construction_time);
}

void run_class_mode(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  const std::string& family = options.mode_family;
  // Nets with a data module have their own instances of the constructions,
  // and -U and -A refine the strong graph: neither is in this build.
  if (options.data_module_net || family == "-U") refuse_mode(options, streams);
  if (family == "-W") {
    if (options.multi_enabledness) {
      run_explorer<ConstructionKind::Wm>(net, options, streams);
    } else {
      run_explorer<ConstructionKind::W>(net, options, streams);
    }
  } else if (family == "-Ws") {
    if (options.multi_enabledness) {
      run_explorer<ConstructionKind::Wsm>(net, options, streams);
    } else {
      run_explorer<ConstructionKind::Ws>(net, options, streams);
    }
  } else if (family == "-S") {
    run_explorer<ConstructionKind::S>(net, options, streams);
  } else if (family == "-Ss") {
    run_strong_mode(net, options, streams);
  } else {
    throw InternalError("unknown class mode family " + family + ", please report it");
  }
}

}  // namespace vesk::driver
