/*
 * Copies the option cells into one settings value and derives the mode-dependent fields from the
 * family's traits.
 */
#include "driver/exploration_settings.hpp"

#include "options/family_traits.hpp"

namespace vesk::driver {

marking::ExplorationSettings exploration_settings(const options::OptionCells& options) {
  marking::ExplorationSettings s;
  s.explore = options.explore;
  s.stopping_test = options.stopping_test;
  s.depth_first = options.depth_first;
  s.liveness = options.liveness;
  // -debug alone also switches the statistics on.
  s.stats = options.stats || options.debug;
  s.state_limit = options.state_limit;
  s.marking_bound = options.marking_bound;
  s.time_limit = options.time_limit;
  s.class_inclusion = options.class_inclusion;
  const options::FamilyTraits& family = options::family_traits(options.mode_family);
  s.coverability_mode = family.run == options::FamilyRun::coverability;
  s.refined = family.refined;
  // False only when nothing but the digest is written.
  s.output_reads_edges = options.output_kind != options::OutputKind::digest_only;
  return s;
}

}  // namespace vesk::driver
