#pragma once
#include <istream>

#include "driver/driver.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"

namespace vesk::cli {

// Runs the whole program on the given arguments and returns the exit status.
int run_main(int argc, char** argv);

// Reading, preparation, mode resolution and the analysis of `input` under
// the settled option cells, on the given streams (the run's, or a test's);
// `activity` follows the stages for the out-of-memory message. Failures
// raise as the stages do (Bye after their message, ReadFailure, ...).
driver::RunEnd analyse_input(options::OptionCells& cells, std::istream& input,
                             const driver::RunStreams& streams, Activity& activity);

}  // namespace vesk::cli
