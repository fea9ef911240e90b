#pragma once
// The runs of the state class graph modes of time Petri nets: the mode
// families "-W", "-Ws", "-S", "-Ss" and "-U".
#include "driver/driver.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

RunEnd run_class_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
