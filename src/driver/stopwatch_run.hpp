#pragma once
// The runs of the stopwatch class constructions (-W, -Ws, -S, -Ss on a net
// that keeps stopwatch arcs, or under -fsw or -grid).
#include "driver/driver.hpp"
#include "modules/polyhedra_library.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::driver {

// The mode family "-W" or "-Ws" builds firing-time classes, "-S" or "-Ss"
// clock-space classes; the library is bound and initialised.
RunEnd run_stopwatch_mode(const Net& net, const options::OptionCells& options, const RunStreams& streams,
                          const modules::PolyhedraEntries& library);

}  // namespace vesk::driver
