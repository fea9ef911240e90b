// The runs of the state class graph modes.
#include "driver/class_run.hpp"

#include <ostream>

#include "driver/driver.hpp"
#include "driver/exploration_settings.hpp"
#include "driver/result_marking.hpp"
#include "driver/result_stage.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/classes/construction.hpp"
#include "explore/refinement/refinement.hpp"
#include "explore/refinement/refinement_graph.hpp"
#include "graph/components.hpp"
#include "lts/graph_properties.hpp"
#include "net/failures.hpp"
#include "options/family_traits.hpp"
#include "options/option_cells.hpp"
#include "report/class_listing.hpp"
#include "report/report_header.hpp"

namespace vesk::driver {

namespace {

using classes::ConstructionKind;

// Turns the exploration settings into the store's own. The second field is only a yes or no: a
// stopping_test of 1 and one of 3 both give true, and 0 gives false.
classes::ClassStoreSettings store_settings(const marking::ExplorationSettings& settings) {
  return classes::ClassStoreSettings{settings.class_inclusion, settings.stopping_test > 0,
                                     settings.depth_first};
}

// The class block and edge text of each construction.
constexpr report::ClassListingKind listing_kind(ConstructionKind kind) {
  // The multi-enabled kinds print like their base kind, so Wm shares the layout of W and Wsm that
  // of Ws. There is no default label, which lets a compiler that checks enum switches point here
  // when a kind is added; the empty return after the switch only serves values outside the
  // enumeration.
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
RunEnd write_class_results(const Net& net, const options::OptionCells& options, const RunStreams& streams,
                           classes::ClassGraph& graph, classes::ClassIndex root, ConstructionKind kind,
                           ConstructionSummary& summary) {
  // Both callers have run the epilogue by now, so the summary already carries its time. The
  // listing is a local that lives until write_graph_results returns, and it has to be built on the
  // same graph that is passed there.
  const OutputSettings output = output_settings(options);
  report::ClassListing<classes::ClassGraph> listing(
      net, graph, listing_kind(kind), output.report.label_state_props, output.report.label_transition_props);
  return write_graph_results(net, output, streams, graph, root, summary, listing);
}

// The construction kind and the state form are template arguments, so each branch of
// run_class_mode that calls this gets its own instance with its own store type. S defaults to
// plain markings; the data branches name it explicitly.
template <ConstructionKind K, classes::ClassState S = classes::ClassState::marking>
RunEnd run_explorer(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  using Construction = classes::ClassConstruction<K, S>;
  // The header goes out before the clock is read, so the time spent writing it does not count as
  // construction time.
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();

  const marking::ExplorationSettings settings = exploration_settings(options);
  marking::ExplorationCells cells;
  cells.error_stream = streams.error;
  classes::ClassGraph graph;
  classes::ClassStoreSettings store_options = store_settings(settings);
  // Only the insertions look at this store's trees.
  store_options.trees_unobserved = true;
  // The store is built on the graph, and the construction on both. Declared in this order they are
  // destroyed in reverse, so neither outlives what it was given.
  typename Construction::Store store(graph, store_options);
  Construction construction(net, classes::construction_settings(options, K), graph, store, *streams.error);
  const marking::ExplorationResult result = classes::explore_class_graph(construction, settings, cells);
  // The summary is made before the epilogue because the epilogue writes its time text straight
  // into it.
  ConstructionSummary summary = marking_summary(result, cells);
  run_epilogue(*streams.error, EpilogueSettings{options.debug, true}, store, start,
               summary.construction_time);
  return write_class_results(net, options, streams, graph, result.root, K, summary);
}

// Unlike run_explorer, this leaves the store, the cells and the epilogue to
// run_strong_class_construction, which run_refined_mode shares.
RunEnd run_strong_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();
  StrongClassRun run(store_settings(exploration_settings(options)));
  std::string construction_time;
  run_strong_class_construction(net, options, streams, start, run, construction_time);
  ConstructionSummary summary = marking_summary(run.result, run.cells);
  // marking_summary builds a fresh summary without a time, so the text set by the construction is
  // copied in afterwards.
  summary.construction_time = construction_time;
  return write_class_results(net, options, streams, run.graph, run.result.root, ConstructionKind::Strong,
                             summary);
}

// What -debug shows of a refined run's store: the trees, and the bytes of
// the store, the class graph and the refinement's own fields.
struct RefinedStoreView {
  // Both members are references, so a view must not outlive the store and graph it shows. It is
  // used as a temporary, before the store's trees are released.
  const classes::ClassStore<classes::TimeBoundDomains>& store;
  const refinement::RefinementGraph& graph;
  bool isavl() const { return store.isavl(); }
  std::uint64_t space_size() const { return store.space_size() + graph.space_size(); }
};

// The LTS writers give a refined class the wait property by its own
// transitions, as they do any class, never the markings' "always waits".
static_assert(lts::MarkingStateProperties<refinement::RefinementGraph>::class_states);

// -U and -A: the strong class graph, refined until every edge is atomic; a
// net with a data module refines its graph of data states.
template <classes::ClassState S>
RunEnd run_refined_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  // Works in two stages: builds the strong graph with its store's trees kept, then copies that
  // graph into a RefinementGraph and refines the copy, still using the store. The results are
  // written from the refined graph, or from the strong one when there is nothing to refine.
  report::print_verbose_header(net, report::header_settings(options), *streams.output);
  const CpuReading start = read_cpu_times();
  const marking::ExplorationSettings settings = exploration_settings(options);
  // The limit's context is created ahead of the strong construction and handed to the refinement
  // further down, so the refinement does not start a context of its own.
  const TimeLimitContext time = start_time_limit(settings.time_limit);
  StrongClassRun run(store_settings(settings));
  std::string construction_time;
  run_strong_class_construction(net, options, streams, start, run, construction_time);
  // Refinement needs a finished graph and a root that is a state. If either is missing, the trees
  // that the strong construction kept for it are dropped here and the strong graph is reported.
  if (!run.result.outcome.is_completed() || !run.graph.is_state(run.result.root)) {
    // Nothing to refine: the strong graph as its construction left it.
    run.store.release();
    ConstructionSummary summary = marking_summary(run.result, run.cells);
    summary.construction_time = elapsed_cpu_text(start);
    return write_class_results(net, options, streams, run.graph, run.result.root, ConstructionKind::Strong,
                               summary);
  }

  refinement::RefinementGraph graph(run.graph);
  // The import fills the refinement graph and has to come before the refinement, which starts from
  // a root index of the strong graph.
  refinement::import_class_graph(run.graph, graph);
  // The same settings as the strong construction used, so the refinement gets the firing rules,
  // marking bound and initial settings under which the classes were built.
  const classes::ConstructionSettings construction =
      classes::construction_settings(options, ConstructionKind::Strong);
  refinement::RefinementSettings rs;
  rs.inclusion = settings.class_inclusion;
  rs.stats = settings.stats;
  rs.class_limit = settings.state_limit;
  rs.marking_bound = construction.marking_bound;
  rs.firing = construction.firing;
  rs.initial = construction.initial;
  refinement::ClassRefinement<S> refine(net, rs, run.store, graph, *streams.error, time,
                                        run.cells.count_limit_reached);
  ConstructionSummary summary;
  // The refinement returns the root to use from here on; the numbering, the component search and
  // the output take this index, not run.result.root. The outcome is filled in by the same call.
  const classes::ClassIndex root = refine.run(run.result.root, summary.outcome);
  // Read only after the run, because the refinement was handed this cell too.
  summary.class_limit_reached = run.cells.count_limit_reached;
  std::int64_t states = 0;
  std::int64_t edges = 0;
  if (summary.outcome.is_completed()) {
    // The statistics describe the trees, so they must be printed before the release.
    if (options.debug) print_store_statistics(*streams.error, RefinedStoreView{run.store, graph});
    run.store.release();
    // The count is one more than the value left here: without liveness the -1 stays and gives 0
    // components, while a final value of 4 gives 5.
    std::int32_t components = -1;
    if (settings.liveness) graph::number_components(graph, root, components);
    summary.component_count = components + 1;
    refinement::number_refined_graph(graph, root, states, edges);
    summary.state_count = states;
    summary.edge_count = edges;
  } else {
    // An interrupted refinement reports two pairs of counts. The state count comes from the
    // refinement's nodes and the edge count from the strong construction's transitions, while
    // `written` holds what the numbering found in the graph that is output.
    run.store.release();
    refinement::number_refined_graph(graph, root, states, edges);
    summary.state_count = refine.nodes();
    summary.edge_count = run.result.transitions;
    summary.written = lts::LtsCounts{states, edges};
  }
  // Measured again from `start` instead of taking construction_time, which was set before the
  // refinement began. The reported time therefore covers both stages, the release and the
  // numbering.
  summary.construction_time = elapsed_cpu_text(start);
  const OutputSettings output = output_settings(options);
  // Refined classes are listed in the layout of the strong kind, with time bounds.
  report::ClassListing<refinement::RefinementGraph> listing(
      net, graph, listing_kind(ConstructionKind::Strong), output.report.label_state_props,
      output.report.label_transition_props);
  return write_graph_results(net, output, streams, graph, root, summary, listing);
}

// Ends the run by throwing, so callers need no return after it. The flush comes first so that the
// message is out before the stack unwinds.
[[noreturn]] void refuse_mode(const options::OptionCells& options, const RunStreams& streams) {
  *streams.error << "mode " << options.mode_flag << " not implemented\n";
  streams.error->flush();
  throw Bye{};
}

}  // namespace

// The graph, store, cells and result stay in `run` for the caller, while the construction object
// lives only inside its branch.
void run_strong_class_construction(const Net& net, const options::OptionCells& options,
                                   const RunStreams& streams, CpuReading start, StrongClassRun& run,
                                   std::string& construction_time) {
  const marking::ExplorationSettings settings = exploration_settings(options);
  // Must be set before the exploration, which receives these cells.
  run.cells.error_stream = streams.error;
  const classes::ConstructionSettings construction_settings =
      classes::construction_settings(options, ConstructionKind::Strong);
  if (net.data_module != nullptr) {
    classes::StrongDataConstruction construction(net, construction_settings, run.graph, run.store,
                                                 *streams.error);
    run.result = classes::explore_class_graph(construction, settings, run.cells);
  } else {
    classes::StrongConstruction construction(net, construction_settings, run.graph, run.store,
                                             *streams.error);
    run.result = classes::explore_class_graph(construction, settings, run.cells);
  }
  // For a refined family the second epilogue setting becomes false, which keeps the trees. The
  // caller then has to release the store itself, as run_refined_mode does on each of its paths.
  const bool refined = options::family_traits(options.mode_family).refined;
  run_epilogue(*streams.error, EpilogueSettings{options.debug, !refined}, run.store, start,
               construction_time);
}

// Picks the template instance from the family text. The order of the tests matters: refusal first,
// then "-U", then the data instances, then the plain ones.
RunEnd run_class_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  const std::string& family = options.mode_family;
  // The data instances need the module's binding.
  if (options.data_module_net && net.data_module == nullptr) refuse_mode(options, streams);
  if (family == "-U") {
    if (net.data_module != nullptr) return run_refined_mode<classes::ClassState::data>(net, options, streams);
    return run_refined_mode<classes::ClassState::marking>(net, options, streams);
  }
  // Multi-enabledness never reaches a net with a data module.
  if (net.data_module != nullptr) {
    // A family that matches none of these three tests goes on to the chain below. "-Ss" with a
    // data module does so, and run_strong_class_construction then chooses the data construction
    // itself.
    if (family == "-W")
      return run_explorer<ConstructionKind::W, classes::ClassState::data>(net, options, streams);
    if (family == "-Ws")
      return run_explorer<ConstructionKind::Ws, classes::ClassState::data>(net, options, streams);
    if (family == "-S")
      return run_explorer<ConstructionKind::S, classes::ClassState::data>(net, options, streams);
  }
  if (family == "-W") {
    if (options.multi_enabledness) {
      return run_explorer<ConstructionKind::Wm>(net, options, streams);
    }
    return run_explorer<ConstructionKind::W>(net, options, streams);
  } else if (family == "-Ws") {
    if (options.multi_enabledness) {
      return run_explorer<ConstructionKind::Wsm>(net, options, streams);
    }
    return run_explorer<ConstructionKind::Ws>(net, options, streams);
  } else if (family == "-S") {
    // There is no multi-enabled variant of this kind, so the option does not change the choice
    // here or for "-Ss".
    return run_explorer<ConstructionKind::S>(net, options, streams);
  } else if (family == "-Ss") {
    return run_strong_mode(net, options, streams);
  }
  // Reached when the family has no branch above, for instance when the traits table sends a new
  // family here before this function knows it.
  throw InternalError("unknown class mode family " + family + ", please report it");
}

}  // namespace vesk::driver
