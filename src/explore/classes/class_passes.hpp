#pragma once
// The pass that follows an exploration under class inclusion when some
// inclusion was found: the live classes reachable from the initial class
// get consecutive numbers in breadth-first order, every successor entry is
// pointed at the class that stands for its target, and the counts are
// recounted over that graph.
#include <cstdint>

#include "explore/classes/class_graph.hpp"
#include "graph/renumber.hpp"

namespace vesk::classes {

// Returns the live class standing for `root`; states and transitions become
// the counts of the live graph, initial_number the id of the returned class.
inline ClassIndex renumber_classes(ClassGraph& g, ClassIndex root, std::int64_t& states,
                                   std::int64_t& transitions, std::int32_t& initial_number) {
  const ClassIndex r = graph::renumber_reachable_states(g, root, states, transitions, initial_number,
                                                        [&g](ClassIndex c) { return g.live_class(c); });
  g.set_number_by_cursor(true);
  return r;
}

}  // namespace vesk::classes
