#include "report/property_encodings.hpp"

#include "options/option_cells.hpp"

namespace vesk {

ResolvedPropertyEncodings resolve_property_encodings(PropertyEncodingOptions& options,
                                                     EncodingDefaults defaults) {
  if (options.state_encoding < 0) options.state_encoding = defaults.state_encoding;
  if (options.transition_encoding < 0) options.transition_encoding = 1;
  if (options.wait_encoding < 0) options.wait_encoding = options.untimed ? 0 : defaults.wait_encoding;
  return {options.labelled_states, options.labelled_transitions, options.wait_encoding == 1,
          options.transition_encoding, options.state_encoding};
}

ResolvedPropertyEncodings resolve_property_encodings(options::OptionCells& options,
                                                     EncodingDefaults defaults) {
  PropertyEncodingOptions cells{options.sp_encoding,    options.tp_encoding,
                                options.wp_encoding,    options.untimed_net,
                                options.label_transition_props, options.label_state_props};
  const ResolvedPropertyEncodings resolved = resolve_property_encodings(cells, defaults);
  options.sp_encoding = cells.state_encoding;
  options.tp_encoding = cells.transition_encoding;
  options.wp_encoding = cells.wait_encoding;
  return resolved;
}

}  // namespace vesk
