#pragma once
// The state, transition and wait property encodings of the LTS outputs and
// of the text report. A setting left unset on the command line (-1) takes a
// default that depends on the output being written; a run resolves them
// once, so every later output reads the same values.
#include <cstdint>

#include "options/lts_formats.hpp"

namespace vesk::options {
struct OptionCells;
}

namespace vesk {

struct PropertyEncodingOptions {
  std::int32_t state_encoding = -1;       // -sp
  std::int32_t transition_encoding = -1;  // -tp
  std::int32_t wait_encoding = -1;        // -wp
  bool untimed = true;                    // the net is analysed as untimed
  bool labelled_transitions = false;      // -lt
  bool labelled_states = false;           // -ls
};

struct ResolvedPropertyEncodings {
  bool labelled_states = false;
  bool labelled_transitions = false;
  bool wait_props = false;
  std::int32_t transition_encoding = 0;
  std::int32_t state_encoding = 0;
};

// Per-output defaults of the state and wait encodings: the LTS formats'
// come from their table, the text report has its own.
inline constexpr EncodingDefaults aut_encoding_defaults =
    options::lts_format(options::OutputKind::aut)->defaults;
inline constexpr EncodingDefaults mec_encoding_defaults =
    options::lts_format(options::OutputKind::mec)->defaults;
inline constexpr EncodingDefaults bcg_encoding_defaults =
    options::lts_format(options::OutputKind::bcg)->defaults;
inline constexpr EncodingDefaults ktz_encoding_defaults =
    options::lts_format(options::OutputKind::ktz)->defaults;
inline constexpr EncodingDefaults report_encoding_defaults{1, 0};

ResolvedPropertyEncodings resolve_property_encodings(PropertyEncodingOptions& options,
                                                     EncodingDefaults defaults);

// The encodings of a run (-sp, -tp, -wp, -ls, -lt, untimed net), resolved
// once with the defaults of the output it writes: the text report's, or the
// LTS format's. A run that resolves none (an .alt output, or a text run that
// explores nothing) keeps them as given.
PropertyEncodingOptions run_encodings(const options::OptionCells& options);

}  // namespace vesk
