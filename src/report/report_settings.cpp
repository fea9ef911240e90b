/*
 * Copies the option cells into the two settings structs that the report sections read. The texts
 * are held as strings of their own and the encodings are resolved during the copy.
 */
#include "report/report_settings.hpp"

namespace vesk::report {

HeaderSettings header_settings(const options::OptionCells& options) {
  HeaderSettings s;
  s.version_banner = options.version_banner;
  s.mode_flag = options.mode_flag;
  s.applied_options_text = options.applied_options_text;
  s.reading_time_text = options.reading_time_text;
  s.output_kind = options.output_kind;
  return s;
}

ReportSettings report_settings(const options::OptionCells& options) {
  ReportSettings s;
  // Only the address is kept, so the traits that family_traits refers to must outlive the
  // settings.
  s.family = &options::family_traits(options.mode_family);
  s.output_kind = options.output_kind;
  s.explore = options.explore;
  s.liveness = options.liveness;
  s.digest = options.digest;
  s.depth_first = options.depth_first;
  s.state_limit = options.state_limit;
  s.hedged = options.inhibitor_net || options.priority_net;
  s.label_state_props = options.label_state_props;
  s.label_transition_props = options.label_transition_props;
  s.encodings = run_encodings(options);
  return s;
}

}  // namespace vesk::report
