/*
 * Builds a stopwatch class graph whose domains are polyhedra held by an external library, then
 * passes it to the shared output and result stages. The mode family and the presence of a data
 * module select one of four instantiations of a single run routine. In it the store and the
 * construction both work on one ClassGraph, which the listing and the writers read afterwards. A
 * guard object frees the polyhedra when the routine is left, by return or by exception, so they
 * stay valid through the last output.
 */
#include "driver/stopwatch_run.hpp"

#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "driver/run_frame.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/stopwatch/stopwatch_construction.hpp"
#include "options/option_cells.hpp"
#include "report/report_header.hpp"
#include "report/stopwatch_listing.hpp"

namespace vesk::driver {

namespace {

// The polyhedra belong to their classes, which end with the run: they are
// released however the run ends, an output refused by the LTS stage
// included.
class ClassPolyhedra {
 public:
  ClassPolyhedra(const classes::ClassGraph& graph, const modules::PolyhedraEntries& library)
      : graph_(graph), library_(library) {}
  ClassPolyhedra(const ClassPolyhedra&) = delete;
  ClassPolyhedra& operator=(const ClassPolyhedra&) = delete;
  ~ClassPolyhedra() {
    if (library_.poly_free == nullptr) return;
    // No class status is tested, so each slot's domain words must still hold its handle when the
    // run ends.
    for (classes::ClassIndex s = 0; s < graph_.slot_count(); ++s)
      library_.poly_free(stopwatch::handle_of(graph_.domain_words(s)));
  }

 private:
  const classes::ClassGraph& graph_;
  const modules::PolyhedraEntries& library_;
};

template <stopwatch::Flavour V, classes::ClassState S>
RunEnd run_flavour(const Net& net, const options::OptionCells& options, const RunStreams& streams,
                   const modules::PolyhedraEntries& library) {
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();
  // A shared slot receives the library's address, not a copy; it is set before the store and the
  // construction exist, and `library` must outlive its readers.
  stopwatch::polyhedra_entries() = &library;
  const marking::ExplorationSettings settings = exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  classes::ClassGraph graph;
  // Declared after `graph`, so it is destroyed first and can still walk the slots; declared before
  // the store and the construction, so both are gone when the handles are freed.
  const ClassPolyhedra polyhedra(graph, library);
  classes::ClassStoreSettings store_settings{settings.class_inclusion, settings.stopping_test > 0,
                                             settings.depth_first};
  store_settings.domain_index = false;
  stopwatch::StopwatchStore store(graph, store_settings);
  stopwatch::StopwatchConstruction<V, S> construction(net, stopwatch::stopwatch_settings(options), library,
                                                      graph, store);
  const marking::ExplorationResult result = classes::explore_class_graph(construction, settings, cells);
  ConstructionSummary summary = marking_summary(result, cells);
  // Releases the store, not the classes: they live in `graph`, which the output below still needs.
  // The construction refers to the store and must not be used to explore after this.
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);
  const OutputSettings output = output_settings(options);
  report::StopwatchListing listing(net, graph, V == stopwatch::Flavour::S, library,
                                   output.report.label_state_props, output.report.label_transition_props);
  return write_graph_results(net, output, streams, graph, result.root, summary, listing);
}

}  // namespace

RunEnd run_stopwatch_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams,
                          const modules::PolyhedraEntries& library) {
  const std::string& family = options.mode_family;
  // Anything but these two families falls to the W flavour: "-Ws" leaves this false, and without a
  // data module runs W over plain markings.
  const bool clock_space = family == "-S" || family == "-Ss";
  using classes::ClassState;
  using stopwatch::Flavour;
  if (net.data_module != nullptr) {
    if (clock_space) return run_flavour<Flavour::S, ClassState::data>(net, options, streams, library);
    return run_flavour<Flavour::W, ClassState::data>(net, options, streams, library);
  }
  if (clock_space) return run_flavour<Flavour::S, ClassState::marking>(net, options, streams, library);
  return run_flavour<Flavour::W, ClassState::marking>(net, options, streams, library);
}

}  // namespace vesk::driver
