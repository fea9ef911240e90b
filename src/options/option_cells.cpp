#include "options/option_cells.hpp"

namespace vesk::options {

std::string_view output_kind_name(OutputKind kind) {
  switch (kind) {
    case OutputKind::aut: return "aut";
    case OutputKind::mec: return "mec";
    case OutputKind::bcg: return "bcg";
    case OutputKind::ktz: return "ktz";
    case OutputKind::alt: return "alt";
    case OutputKind::unset:
    case OutputKind::verbose:
    case OutputKind::digest_only: break;
  }
  return "";
}

bool is_lts_output(OutputKind kind) { return !output_kind_name(kind).empty(); }

OptionCells init_option_cells() { return OptionCells{}; }

std::string compose_version_banner() {
  constexpr std::string_view version_number = "3.2.0";
  constexpr std::string_view release_date = "04/08/14";
  std::string banner = "Vesk version ";
  banner += version_number;
  banner += " -- ";
  banner += release_date;
  banner += " -- MORV/KELD\n";
  return banner;
}

}  // namespace vesk::options
