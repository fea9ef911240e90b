#pragma once
// The runs of the essential state graph modes of time Petri nets: the mode
// families "-D" and "-F" (-F1 is "-F" with unit delays).
#include "driver/driver.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

RunEnd run_essential_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
