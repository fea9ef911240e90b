#pragma once
// The runs of the state class graph modes of time Petri nets: the mode
// families "-W", "-Ws", "-S", "-Ss" and "-U".
#include <string>

#include "driver/driver.hpp"
#include "driver/run_frame.hpp"
#include "explore/classes/class_domains.hpp"
#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/marking/builders.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

RunEnd run_class_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams);

// The strong class graph (behind -Ss, -U and -A) and what its construction
// leaves: the graph, its store, the exploration's cells and result.
struct StrongClassRun {
  explicit StrongClassRun(const classes::ClassStoreSettings& settings) : store(graph, settings) {}
  StrongClassRun(const StrongClassRun&) = delete;
  StrongClassRun& operator=(const StrongClassRun&) = delete;

  classes::ClassGraph graph;
  classes::ClassStore<classes::TimeBoundDomains> store;
  marking::ExplorationCells cells;
  marking::ExplorationResult result;
};

// Builds the strong class graph of the net into `run` (depth-first under
// -df, else breadth-first), then under -debug writes the store's "isavl = "
// and "space size = " lines, drops the store's trees unless the graph is
// refined afterwards (-U, whose refinement goes on inserting into them) and
// sets `construction_time` from `start`.
void run_strong_class_construction(const Net& net, const options::OptionCells& options,
                                   const RunStreams& streams, CpuReading start, StrongClassRun& run,
                                   std::string& construction_time);

}  // namespace vesk::driver
