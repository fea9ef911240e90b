// The runs of the essential state graph modes.
#include "driver/essential_run.hpp"

#include <ostream>

#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/essential/essential_explorer.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"
#include "report/essential_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

// Gathers the rules for moves, successors and enabling limits from the option cells. Flags such as
// stopping_test and depth_first are not here; they come from exploration_settings.
essential::EssentialSettings essential_settings(const options::OptionCells& options) {
  essential::EssentialSettings s;
  s.moves.priorities = options.priority_net;
  s.moves.disabling_blocks = options.iptpn;
  s.moves.unit_delays = options.f1_variant;
  s.successor.firing.inhibitor_arcs = options.inhibitor_net;
  s.successor.marking_bound = options.marking_bound;
  s.limits = EnablingLimits{options.multi_enabledness_limit, options.enabled_lower_bound};
  return s;
}

// Builds, summarises and writes one essential graph. Move fixes the type of graph and listing,
// Kind whether states carry data; both are settled at compile time by the callers below.
template <class Move, essential::EssentialStateKind Kind>
RunEnd run_essential_construction(const Net& net, const options::OptionCells& options,
                                  const RunStreams& streams, CpuReading start) {
  const marking::ExplorationSettings settings = exploration_settings(options);
  const essential::EssentialSettings rules = essential_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  // The graph's constructor wants a 32-bit count, hence the cast. The graph comes before the store
  // that is built on it, so it is destroyed after it.
  essential::EssentialGraph<Move> graph(static_cast<std::uint32_t>(net.transition_count()));
  essential::EssentialStore store(
      graph, essential::EssentialStoreSettings{settings.stopping_test > 0, settings.depth_first});
  // Fills the graph through the store and leaves its limit and component information in the cells,
  // which the summary reads next.
  const marking::ExplorationResult result =
      essential::explore_essential_graph<Move, Kind>(net, rules, settings, cells, graph, store);

  ConstructionSummary summary = marking_summary(result, cells);
  // Needs the store still in place for the -debug lines, and sets the time before the results are
  // written.
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);

  const OutputSettings output = output_settings(options);
  const report::EssentialListing<essential::EssentialGraph<Move>> listing(
      net, graph, output.report.label_state_props, output.report.label_transition_props);
  return write_graph_results(net, output, streams, graph, result.root, summary, listing);
}

// Turns the run-time question of a data module into the template argument. The mode function has
// already refused a net whose module is expected but not bound.
template <class Move>
RunEnd run_essential_states(const Net& net, const options::OptionCells& options, const RunStreams& streams,
                            CpuReading start) {
  if (net.data_module != nullptr) {
    return run_essential_construction<Move, essential::EssentialStateKind::data>(net, options, streams,
                                                                                 start);
  }
  return run_essential_construction<Move, essential::EssentialStateKind::marking>(net, options, streams,
                                                                                  start);
}

}  // namespace

RunEnd run_essential_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  // The data instance needs the module's binding.
  if (options.data_module_net && net.data_module == nullptr) {
    *streams.error << "mode " << options.mode_flag << " not implemented\n";
    // Flushed before the throw, so the refusal is written out before the run is abandoned.
    streams.error->flush();
    throw Bye{};
  }
  // The refusal above comes first, so a refused run writes no header. The clock starts after the
  // header and is passed down to the epilogue.
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();
  // Any family other than "-D" takes the step form, so this function relies on its caller to send
  // only the families it serves.
  if (options.mode_family == "-D")
    return run_essential_states<essential::EssentialMove>(net, options, streams, start);
  return run_essential_states<essential::EssentialStep>(net, options, streams, start);
}

}  // namespace vesk::driver
