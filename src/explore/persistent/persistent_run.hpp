#pragma once
// The run of mode -P: the dependency components of the transitions (timed as
// the pre-step), the report header, the persistent-set graph built with the
// marking builders (breadth-first, or depth-first under -df), the -debug
// store lines, the output step and the results.
#include <cstdint>
#include <vector>

#include "cli/options.hpp"
#include "driver/driver.hpp"
#include "explore/persistent/transition_components.hpp"

namespace vesk {
struct Net;
}

namespace vesk::persistent {

// Entry t: the members of t's component, in the component's order.
std::vector<std::vector<std::uint32_t>> cluster_table(const TransitionComponents& components);

void run_persistent_set_mode(const Net& net, cli::OptionCells& options, const driver::RunStreams& streams);

}  // namespace vesk::persistent
