/*
 * Routes an analysis to the run function of its mode family. The family text is looked up once in
 * the traits table; the traits decide both which run starts and whether the net's data module is
 * hidden from it. The RunEnd of that run goes back to the caller unchanged, and failures propagate
 * as exceptions.
 */
#include "driver/driver.hpp"

#include <ostream>
#include <string>

#include "driver/class_run.hpp"
#include "driver/coverability_run.hpp"
#include "driver/essential_run.hpp"
#include "driver/persistent_run.hpp"
#include "driver/step_run.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/family_traits.hpp"
#include "options/option_cells.hpp"

namespace vesk::driver {

namespace {

RunEnd run_family(const options::FamilyTraits& family, const Net& net, const options::OptionCells& options,
                  const RunStreams& streams) {
  switch (family.run) {
    case options::FamilyRun::persistent_sets: return run_persistent_set_mode(net, options, streams);
    case options::FamilyRun::coverability: return run_coverability_mode(net, options, streams);
    case options::FamilyRun::state_classes: return run_class_mode(net, options, streams);
    case options::FamilyRun::essential_states: return run_essential_mode(net, options, streams);
    case options::FamilyRun::covering_steps: return run_covering_steps(net, options, streams);
    case options::FamilyRun::reachability: return run_reachability_mode(net, options, streams);
    case options::FamilyRun::unknown: break;
  }
  // Both the unknown entry and a value outside the enumeration end here.
  throw InternalError("unknown mode family " + options.mode_family + ", please report it");
}

}  // namespace

RunEnd run_analysis(const Net& net, const options::OptionCells& options, const RunStreams& streams) {
  const options::FamilyTraits& family = options::family_traits(options.mode_family);
  // A net without a module is passed on as it is, which saves the copy.
  if (family.data_module != options::DataModuleUse::forgotten || net.data_module == nullptr)
    return run_family(family, net, options, streams);
  // A family that forgets the module runs on the plain net, so that no
  // output asks the module for observations or declares them.
  Net plain = net;
  // Only the copy loses its module; the caller's net is untouched. The copy is a local, so it
  // lasts until the run has returned.
  plain.data_module = nullptr;
  return run_family(family, plain, options, streams);
}

}  // namespace vesk::driver
