#pragma once
// The writer set that the output step (output_driver.hpp) calls for a kind
// of graph: each format's one writer, over the graph's stored-graph view and
// its state-properties instance.
#include <cstdint>
#include <ostream>

#include "graph/exploration_outcome.hpp"
#include "lts/aut_writer.hpp"
#include "lts/bcg_writer.hpp"
#include "lts/graph_properties.hpp"
#include "lts/ktz_writer.hpp"
#include "lts/lts_graph.hpp"
#include "lts/lts_settings.hpp"
#include "lts/mec_writer.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

template <class G, class P>
requires LtsStateProperties<P, G>
struct GraphLtsWriters {
  std::ostream* error = nullptr;
  LtsGraph<G, P> graph;
  LtsRun run;

  void write_aut(const ResolvedPropertyEncodings& e) { lts::write_aut(graph, e, run); }
  void write_mec(const ResolvedPropertyEncodings& e) { lts::write_mec(graph, e, run); }
  void write_bcg(const ResolvedPropertyEncodings& e) { lts::write_bcg(graph, e, run); }
  void write_ktz(const ResolvedPropertyEncodings& e) { lts::write_ktz(graph, e, run); }
};

// What a construction hands to its writers besides the graph.
struct LtsCounts {
  std::int64_t states = 0;
  std::int64_t edges = 0;
};

// The writers of a graph whose states are markings (marking graphs,
// covering steps, classes); `properties` must outlive them.
template <class G, class P>
GraphLtsWriters<G, P> graph_writers(const Net& net, const LtsSettings& settings,
                                    const ExplorationOutcome& outcome, std::ostream& output, G& graph,
                                    typename G::State root, const P& properties, LtsCounts counts) {
  return GraphLtsWriters<G, P>{nullptr,
                               LtsGraph<G, P>{&net, &graph, root, &properties, counts.states, counts.edges},
                               LtsRun{&settings, outcome, &output}};
}

// The state-properties instance of a graph whose states carry markings.
template <class G>
MarkingStateProperties<G> marking_state_properties(const Net& net, const G& graph,
                                                   const LtsSettings& settings) {
  return MarkingStateProperties<G>(net, graph,
                                   MarkingPairRule{settings.encodings.labelled_states, settings.coverability},
                                   settings.encodings.labelled_transitions);
}

}  // namespace vesk::lts
