#pragma once
// The runs of the state class graph modes of time Petri nets: the mode
// families "-W", "-Ws", "-S", "-Ss" and "-U".
namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

struct RunStreams;

void run_class_mode(const Net& net, options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
