#pragma once
// What every LTS writer receives: the graph with its state-properties
// instance and the counts of its construction, and the run's settings,
// outcome and output stream.
#include <cstdint>
#include <ostream>

#include "graph/exploration_outcome.hpp"
#include "graph/stored_graph_walk.hpp"
#include "lts/lts_settings.hpp"
#include "lts/state_properties.hpp"

namespace vesk {
struct Net;
}

namespace vesk::lts {

template <class G, class P>
struct LtsGraph {
  using State = typename G::State;
  const Net* net;
  G* graph;
  State root;
  const P* properties;
  // The construction's counts, which the .aut and .ktz headers carry.
  std::int64_t state_count;
  std::int64_t edge_count;
};

struct LtsRun {
  const LtsSettings* settings;
  ExplorationOutcome outcome;
  std::ostream* output;

  DivergenceCells divergence() const { return {settings->encodings.untimed, settings->bounded_net}; }
  graph::WalkOrder order() const {
    return settings->depth_first ? graph::WalkOrder::depth_first : graph::WalkOrder::breadth_first;
  }
  const std::string& file_name() const { return settings->output_file_name; }
};

}  // namespace vesk::lts
