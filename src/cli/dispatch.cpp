#include "cli/dispatch.hpp"

#include <string>

#include "cli/mode.hpp"
#include "driver/stopwatch_run.hpp"
#include "modules/polyhedra_library.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/family_traits.hpp"

namespace vesk::cli {

namespace {

[[noreturn]] void refuse(std::ostream& err, const std::string& message) {
  err << message << '\n';
  err.flush();
  throw Bye{};
}

// The library is bound and given the net before the mode is tested, so a
// refused mode has still loaded it.
driver::RunEnd check_stopwatch_mode(const Net& net, const options::OptionCells& cells,
                                    const driver::RunStreams& streams) {
  std::ostream& err = *streams.error;
  const modules::PolyhedraEntries& library = modules::load_polyhedra_library(net, cells, err);
  const std::string& family = cells.mode_family;
  if (family == "-W" || family == "-Ws") {
    if (cells.multi_enabledness) refuse(err, "multi-enabledness not supported with stopwatches");
  } else if (family == "-S" || family == "-Ss") {
    if (!cells.bounded_intervals && !cells.relax_unbounded)
      refuse(err,
             "unbounded intervals not supported with stopwatches in mode " + cells.mode_flag + " yet, sorry");
  } else if (options::family_traits(family).stopwatch_road) {
    return driver::run_analysis(net, cells, streams);
  } else {
    refuse(err, "stopwatch arcs not supported in mode " + cells.mode_flag + ", consider -sw");
  }
  // A .tts input always brings its module's binding; without it there is no
  // data instance to run.
  if (cells.data_module_net && net.data_module == nullptr)
    refuse(err, "mode " + cells.mode_flag + " not implemented");
  return driver::run_stopwatch_mode(net, cells, streams, library);
}

}  // namespace

driver::RunEnd analyse_net(const Net& net, options::OptionCells& cells, const driver::RunStreams& streams) {
  if (!cells.explore) return driver::run_reachability_mode(net, cells, streams);
  resolve_mode(net.intervals, net.transition_names, cells, *streams.error);
  adjust_for_dispatch(cells);
  if (cells.use_polyhedra) return check_stopwatch_mode(net, cells, streams);
  return driver::run_analysis(net, cells, streams);
}

}  // namespace vesk::cli
