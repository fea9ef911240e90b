#pragma once
// The run of -C and -Cm n: the data module dropped with its warning, the
// report header, the breadth-first coverability construction (whatever -df
// says), the -debug store lines, the unboundedness verdict, the output step
// and the results.
#include "driver/driver.hpp"
#include "options/option_cells.hpp"

namespace vesk {
struct Net;
}

namespace vesk::driver {

RunEnd run_coverability_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
