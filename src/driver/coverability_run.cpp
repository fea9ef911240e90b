#include "driver/coverability_run.hpp"

#include <ostream>

#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/run_frame.hpp"
#include "explore/coverability/coverability_graph.hpp"
#include "explore/marking/exploration_net.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

RunEnd run_coverability_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  report::HeaderSettings header = report::header_settings(options);
  // The data module is dropped as -dt would drop it, and the header says so.
  if (options.data_module_net) {
    header.applied_options_text += " -dt";
    *streams.error << "WARNING: data forgotten\n";
    streams.error->flush();
  }
  report::print_verbose_header(net, header, *streams.output);
  const driver::CpuReading start = driver::read_cpu_times();

  marking::ExplorationNet tables = marking::make_exploration_net(net);
  tables.set_data_module(nullptr);  // forgotten, as the header says
  // The construction is breadth-first whatever -df says: it never reads depth_first.
  const marking::ExplorationSettings settings = driver::exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  marking::MarkingGraph graph(tables.place_count(), tables.transition_count());
  marking::MarkingStore store(graph);
  const coverability::CoverabilityResult built =
      coverability::build_coverability_graph(tables, settings, options.coverability_threshold, cells, store);
  const marking::ExplorationResult& result = built.exploration;

  driver::ConstructionSummary summary = driver::marking_summary(result, cells);
  driver::run_epilogue(*streams.error, driver::EpilogueSettings{options.debug, true}, store, start,
                       summary.construction_time);
  // A completed graph with an omega place proves the net unbounded; no pair
  // of states stands witness for it.
  if (summary.outcome.is_completed() && !built.bounded) summary.outcome = {OutcomeKind::unbounded};
  summary.bounded = built.bounded;

  return write_marking_results(net, output_settings(options), streams, graph, result.root, summary);
}

}  // namespace vesk::driver
