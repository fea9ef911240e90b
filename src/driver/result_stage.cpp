/*
 * Turns option cells and a construction summary into the records that the output step and the
 * result stage read, and decides how a run ends and whether liveness flags are computed.
 */
#include "driver/result_stage.hpp"

namespace vesk::driver {

OutputSettings output_settings(const options::OptionCells& options) {
  return OutputSettings{report::report_settings(options), lts::lts_settings(options)};
}

// Only the kind `other` counts as a failed construction; an exploration that ends with an
// unbounded witness, or with no_reach because exploring is off, still ends as normal.
RunEnd run_end(const ExplorationOutcome& outcome) {
  return outcome.kind == OutcomeKind::other ? RunEnd::construction_failed : RunEnd::normal;
}

bool liveness_flags_wanted(const ExplorationOutcome& outcome, const report::ReportSettings& settings) {
  if (!outcome.is_completed()) return false;
  if (!options::is_lts_output(settings.output_kind)) return settings.liveness;
  return settings.liveness && settings.digest;
}

report::ReachabilityReportRun reachability_report_run(ConstructionSummary& summary) {
  report::ReachabilityReportRun run;
  run.edge_count = summary.edge_count;
  run.state_count = summary.state_count;
  run.outcome = summary.outcome;
  run.prestep_time = summary.prestep_time;
  run.construction_time = summary.construction_time;
  run.class_limit_reached = &summary.class_limit_reached;
  run.renumber = summary.renumber;
  return run;
}

}  // namespace vesk::driver
