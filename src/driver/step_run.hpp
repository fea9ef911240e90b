#pragma once
// The run of the -V family (-V, -Vq, -Vl, -Vf, -Vo and the -Q forms): the
// -Vq preparation, the dependency components of the transitions (timed as the
// pre-step), the report header, the covering step construction, the -debug
// store lines, the output step and the results.
#include "driver/driver.hpp"
#include "options/option_cells.hpp"

namespace vesk {
struct Net;
}

namespace vesk::driver {

RunEnd run_covering_steps(const Net& net, const options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
