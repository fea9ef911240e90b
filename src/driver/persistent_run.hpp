#pragma once
// The run of mode -P: the dependency components of the transitions (timed as
// the pre-step), the report header, the persistent-set graph built with the
// marking builders (breadth-first, or depth-first under -df), the -debug
// store lines, the output step and the results.
#include "driver/driver.hpp"
#include "options/option_cells.hpp"

namespace vesk {
struct Net;
}

namespace vesk::driver {

RunEnd run_persistent_set_mode(const Net& net, const options::OptionCells& options,
                               const RunStreams& streams);

}  // namespace vesk::driver
