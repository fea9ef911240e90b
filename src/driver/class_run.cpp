// The runs of the state class graph modes.
#include "driver/class_run.hpp"

#include <ostream>

#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/classes/construction_w.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"
#include "report/class_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

RunEnd run_class_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  const std::string& family = options.mode_family;
  if (family != "-W" || options.multi_enabledness || options.data_module_net) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    streams.error->flush();
    throw Bye{};
  }
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationSettings settings = exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  classes::ClassGraph graph;
  classes::ClassStore<classes::IntegerDomains> store(
      graph, classes::ClassStoreSettings{settings.class_inclusion, settings.stopping_test > 0,
                                         settings.depth_first});
  classes::WConstruction construction(net, classes::w_settings(options), graph, store, *streams.error);
  const marking::ExplorationResult result = classes::explore_class_graph(construction, settings, cells);

  ConstructionSummary summary = marking_summary(result, cells);
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);

  const OutputSettings output = output_settings(options);
  report::ClassListing<classes::ClassGraph> listing(
      net, graph, report::ClassListingKind{classes::BoundForm::integer, false, true},
      output.report.label_state_props, output.report.label_transition_props);
  return write_graph_results(net, output, streams, graph, result.root, summary, listing);
}

}  // namespace vesk::driver
