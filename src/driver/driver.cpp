#include "driver/driver.hpp"

#include <ostream>
#include <string>

#include "driver/class_run.hpp"
#include "driver/coverability_run.hpp"
#include "driver/essential_run.hpp"
#include "driver/persistent_run.hpp"
#include "driver/step_run.hpp"
#include "net/failures.hpp"
#include "options/family_traits.hpp"
#include "options/option_cells.hpp"

namespace vesk::driver {

namespace {

// Runs whose constructions this build does not contain yet.
[[noreturn]] void refuse_unbuilt_mode(const options::OptionCells& options, const RunStreams& streams) {
  *streams.error << "mode " << options.mode_flag << " not implemented\n";
  streams.error->flush();
  throw Bye{};
}

}  // namespace

RunEnd run_analysis(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  const options::FamilyTraits& family = options::family_traits(options.mode_family);
  switch (family.run) {
    case options::FamilyRun::persistent_sets: return run_persistent_set_mode(net, options, streams);
    case options::FamilyRun::coverability: return run_coverability_mode(net, options, streams);
    case options::FamilyRun::state_classes: return run_class_mode(net, options, streams);
    case options::FamilyRun::essential_states: return run_essential_mode(net, options, streams);
    case options::FamilyRun::covering_steps: return run_covering_steps(net, options, streams);
    case options::FamilyRun::reachability:
      // Nets with a data module explore data states, which come with the
      // data-module construction instances.
      if (options.data_module_net) refuse_unbuilt_mode(options, streams);
      return run_reachability_mode(net, options, streams);
    case options::FamilyRun::unknown: break;
  }
  throw InternalError("unknown mode family " + options.mode_family + ", please report it");
}

}  // namespace vesk::driver
