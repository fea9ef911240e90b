#pragma once
// The run of the -V family (-V, -Vq, -Vl, -Vf, -Vo and the -Q forms): the
// -Vq preparation, the dependency components of the transitions (timed as the
// pre-step), the report header, the covering step construction, the -debug
// store lines, the output step and the results.
#include "cli/options.hpp"
#include "driver/driver.hpp"

namespace vesk {
struct Net;
}

namespace vesk::steps {

void run_covering_steps(const Net& net, cli::OptionCells& options, const driver::RunStreams& streams);

}  // namespace vesk::steps
