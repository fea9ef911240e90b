#include "driver/result_stage.hpp"

namespace vesk::driver {

bool liveness_flags_wanted(const ExplorationOutcome& outcome, const options::OptionCells& options) {
  if (!outcome.is_completed()) return false;
  if (!options::is_lts_output(options.output_kind)) return options.liveness;
  return options.liveness && options.digest;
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
