/*
 * Fills in the property encodings that a run left unset. run_encodings copies the option cells
 * into a local struct, picks the defaults by output kind and returns the copy after
 * resolve_property_encodings has changed it in place; the option cells themselves stay as they
 * were.
 */
#include "report/property_encodings.hpp"

#include "options/option_cells.hpp"

namespace vesk {

ResolvedPropertyEncodings resolve_property_encodings(PropertyEncodingOptions& options,
                                                     EncodingDefaults defaults) {
  if (options.state_encoding < 0) options.state_encoding = defaults.state_encoding;
  if (options.transition_encoding < 0) options.transition_encoding = 1;
  // An untimed net gets 0 whatever the output's default is, but a value that was set explicitly
  // wins even over untimed.
  if (options.wait_encoding < 0) options.wait_encoding = options.untimed ? 0 : defaults.wait_encoding;
  return {options.labelled_states, options.labelled_transitions, options.wait_encoding == 1,
          options.transition_encoding, options.state_encoding};
}

PropertyEncodingOptions run_encodings(const options::OptionCells& options) {
  PropertyEncodingOptions cells{options.sp_encoding,
                                options.tp_encoding,
                                options.wp_encoding,
                                options.untimed_net,
                                options.label_transition_props,
                                options.label_state_props};
  using options::OutputKind;
  switch (options.output_kind) {
    case OutputKind::unset:
    case OutputKind::verbose:
    case OutputKind::digest_only:
      // The returned summary is dropped on purpose: the call matters for what it writes into cells
      // through the reference.
      if (options.explore) resolve_property_encodings(cells, report_encoding_defaults);
      break;
    case OutputKind::aut:
    case OutputKind::mec:
    case OutputKind::bcg:
    case OutputKind::ktz:
      resolve_property_encodings(cells, options::lts_format(options.output_kind)->defaults);
      break;
    case OutputKind::alt: break;
  }
  return cells;
}

}  // namespace vesk
