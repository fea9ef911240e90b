#pragma once
// The runs of the essential state graph modes of time Petri nets: the mode
// families "-D" and "-F" (-F1 is "-F" with unit delays).
namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

struct RunStreams;

void run_essential_mode(const Net& net, options::OptionCells& options, const RunStreams& streams);

}  // namespace vesk::driver
