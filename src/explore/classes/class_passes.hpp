#pragma once
// The pass that follows an exploration under class inclusion when some
// inclusion was found: the live classes reachable from the initial class
// get consecutive numbers in breadth-first order, every successor entry is
// pointed at the class that stands for its target, and the counts are
// recounted over that graph.
#include <cstdint>

#include "explore/classes/class_graph.hpp"

namespace vesk::classes {

// Returns the live class standing for `root`; states and transitions become
// the counts of the live graph, initial_number the id of the returned class.
ClassIndex renumber_classes(ClassGraph& graph, ClassIndex root, std::int32_t& states,
                            std::int32_t& transitions, std::int32_t& initial_number);

}  // namespace vesk::classes
