/*
 * Maps output kinds to names and back to an LTS test, and builds the default settings and version
 * banner; the format table in lts_formats.hpp supplies four of the names.
 */
#include "options/option_cells.hpp"

#include "options/lts_formats.hpp"

namespace vesk::options {

std::string_view output_kind_name(OutputKind kind) {
  if (const LtsFormat* format = lts_format(kind)) return format->name;
  // Only alt gets a name here, since the table has already answered for aut, mec, bcg and ktz.
  switch (kind) {
    case OutputKind::alt: return "alt";
    case OutputKind::aut:
    case OutputKind::mec:
    case OutputKind::bcg:
    case OutputKind::ktz:
    case OutputKind::unset:
    case OutputKind::verbose:
    case OutputKind::digest_only: break;
  }
  return "";
}

bool is_lts_output(OutputKind kind) { return !output_kind_name(kind).empty(); }

OptionCells init_option_cells() { return OptionCells{}; }

std::string compose_version_banner() {
  constexpr std::string_view release_date = "04/08/14";
  std::string banner = "Vesk version ";
  banner += version_number;
  banner += " -- ";
  banner += release_date;
  banner += " -- MORV/KELD\n";
  return banner;
}

}  // namespace vesk::options
