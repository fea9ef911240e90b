#pragma once
// The hand-over of the prepared net to the analysis: the "-p" run, or mode
// resolution followed by the analysis driver or the stopwatch road.
#include "driver/driver.hpp"
#include "options/option_cells.hpp"

namespace vesk {
struct Net;
}

namespace vesk::cli {

// Runs the analysis of the prepared net; returns when its output is written.
// Refusals write their message to the error stream and raise Bye.
driver::RunEnd analyse_net(const Net& net, options::OptionCells& cells, const driver::RunStreams& streams);

}  // namespace vesk::cli
