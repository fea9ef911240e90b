#pragma once
// The settings that the report sections read, taken from the option cells
// once when a run's output starts; the sections never read or write the
// cells themselves.
#include <cstdint>
#include <string>

#include "options/family_traits.hpp"
#include "options/option_cells.hpp"
#include "report/property_encodings.hpp"

namespace vesk::report {

// The header before the construction.
struct HeaderSettings {
  std::string version_banner;
  std::string mode_flag;             // the mode as typed
  std::string applied_options_text;  // " -tc", " -pr", ... as they took effect
  std::string reading_time_text;
  options::OutputKind output_kind = options::OutputKind::verbose;
};

HeaderSettings header_settings(const options::OptionCells& options);

// The REACHABILITY ANALYSIS and LIVENESS ANALYSIS sections and the digest.
struct ReportSettings {
  const options::FamilyTraits* family = &options::family_traits("");
  options::OutputKind output_kind = options::OutputKind::verbose;
  bool explore = true;           // -p clears it
  bool liveness = true;          // -g clears it
  bool digest = true;            // -d clears it
  bool depth_first = false;      // the order of the listings and of the liveness walk
  std::int32_t state_limit = 0;  // -c: a limit reached at it is the class limit
  // Inhibitor arcs or priorities keep the net from being monotone, so an
  // unboundedness verdict is only a hedge.
  bool hedged = false;
  bool label_state_props = false;       // -ls
  bool label_transition_props = false;  // -lt
  // The property encodings as the run's output resolved them.
  PropertyEncodingOptions encodings;
};

ReportSettings report_settings(const options::OptionCells& options);

}  // namespace vesk::report
