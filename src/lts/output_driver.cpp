/*
 * Gathers the run's options into the LtsSettings that the writers read, and judges from the
 * exploration's outcome whether a graph may be written. Both prologue functions accept a completed
 * outcome and, where the family allows it, an unbounded one; they differ on limits and state
 * properties. Small helpers print an error line and delete an output file.
 */
#include "lts/output_driver.hpp"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "net/failures.hpp"
#include "options/family_traits.hpp"

namespace vesk::lts {

LtsSettings lts_settings(const options::OptionCells& options) {
  const options::FamilyTraits& family = options::family_traits(options.mode_family);
  using options::FamilyRun;
  LtsSettings s;
  s.output_kind = options.output_kind;
  s.complete_when_unbounded = family.complete_when_unbounded;
  s.output_file_name = options.output_file_name;
  s.encodings = run_encodings(options);
  s.coverability = family.run == FamilyRun::coverability;
  s.covering_steps = family.run == FamilyRun::covering_steps;
  // Reads the two flags set just above, so it has to come after them.
  s.marking_mode = family.run == FamilyRun::reachability || family.run == FamilyRun::persistent_sets ||
                   s.coverability || s.covering_steps;
  s.essential_f = family.name == "-F";
  s.bounded_net = options.bounded_intervals;
  s.liveness = options.liveness;
  s.depth_first = options.depth_first;
  // A negative level means none was given, so level 0 is kept even under depth-first order.
  s.record_encoding = options.ktz_level >= 0 ? options.ktz_level : (options.depth_first ? 1 : 2);
  return s;
}

void write_error_line(std::ostream& error, std::string_view message) {
  error.write(message.data(), static_cast<std::streamsize>(message.size()));
  error.put('\n');
  error.flush();
}

LtsPrologue lts_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome,
                         const ResolvedPropertyEncodings& encodings, std::ostream& output) {
  if (outcome.is_completed()) return LtsPrologue::write;
  if (settings.complete_when_unbounded && outcome.kind == OutcomeKind::unbounded) {
    if (encodings.state_encoding > 0) {
      output << "net is unbounded, cannot print state properties\n";
      return LtsPrologue::skip;
    }
    return LtsPrologue::write;
  }
  return LtsPrologue::refuse;
}

LtsPrologue ktz_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome) {
  // An outcome stopped by a limit passes here, though lts_prologue refuses it, and the state
  // encoding plays no part.
  if (outcome.is_completed() || outcome.kind == OutcomeKind::limit) return LtsPrologue::write;
  if (settings.complete_when_unbounded && outcome.kind == OutcomeKind::unbounded) return LtsPrologue::write;
  return LtsPrologue::refuse;
}

void remove_output_file(const std::string& name) {
  if (name.empty()) return;
  // Only a regular file is deleted, so output sent to a device such as /dev/null or to a named
  // pipe leaves that in place.
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) std::remove(name.c_str());
}

}  // namespace vesk::lts
