#pragma once
// The settings a construction reads from the option cells, taken once when
// its run starts. Every construction over markings builds them here, so a
// flag means the same in every mode; a construction that reads a setting
// differently says so where it runs.
#include "explore/marking/builders.hpp"
#include "options/option_cells.hpp"

namespace vesk::driver {

marking::ExplorationSettings exploration_settings(const options::OptionCells& options);

}  // namespace vesk::driver
