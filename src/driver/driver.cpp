#include "driver/driver.hpp"

#include <ostream>
#include <string>

#include "driver/class_run.hpp"
#include "driver/coverability_run.hpp"
#include "driver/essential_run.hpp"
#include "driver/persistent_run.hpp"
#include "driver/step_run.hpp"
#include "options/option_cells.hpp"
#include "net/failures.hpp"

namespace vesk::driver {

namespace {

// Runs whose constructions this build does not contain yet.
[[noreturn]] void refuse_unbuilt_mode(const options::OptionCells& options, const RunStreams& streams) {
  *streams.error << "mode " << options.mode_flag << " not implemented\n";
  streams.error->flush();
  throw Bye{};
}

}  // namespace

void run_analysis(const Net& net, options::OptionCells& options, const RunStreams& streams) {
  const std::string& family = options.mode_family;
  if (family == "-P") {
    run_persistent_set_mode(net, options, streams);
  } else if (family == "-C") {
    run_coverability_mode(net, options, streams);
  } else if (family == "-D" || family == "-F") {
    run_essential_mode(net, options, streams);
  } else if (family == "-Ws" || family == "-Ss" || family == "-U" || family == "-S" ||
             family == "-W") {
    run_class_mode(net, options, streams);
  } else if (family == "-V") {
    run_covering_steps(net, options, streams);
  } else if (family == "-R") {
    // Nets with a data module explore data states, which come with the
    // data-module construction instances.
    if (options.data_module_net) refuse_unbuilt_mode(options, streams);
    run_reachability_mode(net, options, streams);
  } else {
    throw InternalError("unknown mode family " + family + ", please report it");
  }
}

}  // namespace vesk::driver
