#pragma once
// The .bcg writer: the edges of the .aut lines (a "S." loop for a state
// with properties, a "*" loop for a divergent state under the wait
// property, one edge per stored edge, "T." items from a state with a
// property loop), handed one by one to the bridge library.
#include <cstdint>
#include <string>

#include "graph/stored_graph_walk.hpp"
#include "lts/aut_writer.hpp"
#include "lts/bcg_bridge.hpp"
#include "lts/lts_error.hpp"
#include "lts/lts_graph.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

template <class G, class P>
void write_bcg(LtsGraph<G, P>& g, const ResolvedPropertyEncodings& encodings, const LtsRun& run) {
  StateLoopLabels<G, P> labels(g, encodings, run.divergence(), "T.");
  run.output->flush();
  BcgBridge bridge;
  bridge.open(run.file_name(), *run.output);
  std::string label;
  try {
    graph::emit_stored_graph(*g.graph, g.root, run.order(), [&](typename G::State s) {
      labels.write(s, [&](std::int32_t source, std::string_view text, std::int32_t target) {
        label.assign(text);
        bridge.edge(source, label, target);
      });
    });
  } catch (const LtsWriteError&) {
    try {
      bridge.close();
    } catch (const LtsWriteError&) {
    }
    throw;
  }
  bridge.close();
}

}  // namespace vesk::lts
