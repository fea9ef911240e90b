#pragma once
// The marking-graph builders of plain nets (no data module): breadth-first
// and depth-first enumeration of the markings reachable from the initial
// marking into a MarkingStore, under the -c, -t, -b, -m and -en limits, with
// the store's stopping test for unboundedness, progress lines under -stats,
// and the strongly connected components numbered for the liveness analysis.
// No failure escapes a builder: whatever ends the exploration becomes the
// outcome, and the graph built so far is returned.
#include <cstdint>
#include <ostream>

#include "explore/marking/expansion.hpp"
#include "explore/marking/exploration_net.hpp"
#include "explore/marking/marking_store.hpp"
#include "explore/search/search.hpp"
#include "graph/exploration_outcome.hpp"
#include "graph/progress.hpp"

namespace vesk::marking {

// The settings a builder reads, taken from the option cells when the run starts.
struct ExplorationSettings {
  bool explore = true;             // -p clears it
  std::int32_t stopping_test = 1;  // -s
  bool depth_first = false;        // -df
  bool liveness = true;            // -g clears it
  bool stats = false;              // -stats, -debug
  std::int32_t state_limit = 0;    // -c
  std::int32_t marking_bound = 0;  // -b
  std::int32_t time_limit = 0;     // -t, seconds
  bool class_inclusion = false;
  bool compact_numbering = false;
  bool coverability_mode = false;  // the coverability construction (parents kept)
  // The graph is refined after its construction (-U): numbers from the
  // numbering walk, components left to the refinement.
  bool refined = false;
  // The output reads the edges (listings, an LTS file). When it does not
  // and no pass after the exploration does either, a breadth-first
  // exploration counts its edges without keeping them.
  bool output_reads_edges = true;
};

// Cells that outlive one exploration: made once per process.
struct ExplorationCells {
  std::ostream* error_stream = nullptr;
  graph::ProgressCounters progress;
  graph::StoreProgressCounters store_progress;
  bool count_limit_reached = false;  // set by -c, never cleared
  std::int32_t component_counter = -1;
  std::int32_t initial_state_number = 0;
};

using ExplorationResult = search::ExplorationResult;

// The -c and -t tests that every explorer runs before each successor; the
// -c verdict latches in the cells.
inline bool exploration_limit_reached(const ExplorationSettings& settings, ExplorationCells& cells,
                                      const TimeLimitContext& time, std::int64_t states) {
  if (cells.count_limit_reached) return true;
  if (settings.state_limit > 0 && states >= settings.state_limit) {
    cells.count_limit_reached = true;
    return true;
  }
  return time_limit_expired(time);
}

ExplorationResult build_marking_graph_bfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings, ExplorationCells& cells,
                                          MarkingStore& store);

struct CoverabilityCells;

// The coverability graph of -C and -Cm n, always breadth-first: each
// successor is walked over the path of parents back to the initial state
// (explore/marking/coverability_path.hpp); coverability.threshold is read,
// coverability.bounded cleared when a successor strictly covers a state on
// its path. The stopping test and -b on successors do not apply.
ExplorationResult build_coverability_graph_bfs(const ExplorationNet& net, const ExplorationSettings& settings,
                                               CoverabilityCells& coverability, ExplorationCells& cells,
                                               MarkingStore& store);

ExplorationResult build_marking_graph_dfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings, ExplorationCells& cells,
                                          MarkingStore& store);

}  // namespace vesk::marking
