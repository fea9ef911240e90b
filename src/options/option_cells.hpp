#pragma once
// The settings of one run. One instance lives for the whole process. The
// command line, preparation and mode resolution fill it (later stages
// rewrite cells that earlier flags wrote); from the dispatch on it is only
// read: each run takes the settings records of its construction, report and
// output stage from it once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::options {

// The program's version, in the banner and in the .ktz creation comment.
inline constexpr std::string_view version_number = "3.2.0";

// The kind of result written to the output file. `unset` survives only until
// the end of the command line, which replaces it by the format that the output
// file's extension names, or by `verbose`.
enum class OutputKind : std::uint8_t { unset, verbose, digest_only, aut, mec, bcg, ktz, alt };

// "aut", "mec", "bcg", "ktz", "alt" for the LTS kinds; "" for the others.
std::string_view output_kind_name(OutputKind kind);
bool is_lts_output(OutputKind kind);

// Grid size of the approximated polyhedra ("-grid n[/d]").
struct GridSize {
  std::int32_t numerator = 0;
  std::int32_t denominator = 0;
};

struct OptionCells {
  // Mode and construction. `mode_family` is "-?" until a mode flag or mode
  // resolution sets it ("-R", "-C", "-V", "-P", "-D", "-F", "-W", "-S", "-U",
  // and after resolution "-Ws", "-Ss"). `mode_flag` is the mode as typed
  // ("-F" for "-F1", `-Vl "list"` for the list modes).
  std::string mode_family = "-?";
  std::string mode_flag = "-?";
  std::int32_t v_variant = 0;
  bool f1_variant = false;
  bool class_inclusion = false;
  bool multi_enabledness = false;
  std::int32_t coverability_threshold = 0;
  std::string transition_list;
  // `transition_list` resolved against the net (transition indices, in list
  // order, repeats kept); filled by mode resolution for the family "-V".
  std::vector<std::uint32_t> observable_transitions;

  // Net preparation.
  bool forget_time = false;
  bool forget_priorities = false;
  bool forget_inhibitors = false;
  bool forget_stopwatch = false;
  bool forget_data = false;
  std::int32_t sc_value = 0;
  std::string applied_options_text;  // " -tc", " -pr", ... as they took effect
  std::string reading_time_text;     // e.g. "0.001s"

  // Exploration. Limits use 0 for "no limit".
  bool depth_first = false;
  std::int32_t stopping_test = 1;
  std::int32_t state_limit = 0;
  std::int32_t marking_bound = 0;
  std::int32_t time_limit = 0;
  std::int32_t multi_enabledness_limit = 0;
  std::int32_t enabled_lower_bound = 0;

  // Stopwatch constructions.
  bool use_polyhedra = false;
  GridSize grid;
  std::int32_t polyhedra_int_size = 2;
  bool relax_unbounded = false;

  // Input. `input_format` is "?" until a notation flag or the file name
  // decides it: "net", "ndr", "tpn", "pnml", "tts".
  std::string input_format = "?";
  bool data_module_net = true;

  // Output and analysis. Encodings use -1 for "not given".
  OutputKind output_kind = OutputKind::unset;
  std::int32_t sp_encoding = -1;
  std::int32_t tp_encoding = -1;
  std::int32_t wp_encoding = -1;
  bool label_state_props = false;
  bool label_transition_props = false;
  std::int32_t ktz_level = -1;
  bool liveness = true;
  bool digest = true;
  bool explore = true;

  // Diagnostics.
  bool stats = false;
  bool debug = false;

  // Net features, set from the net read by the readers, the preparation and
  // mode resolution.
  bool untimed_net = true;
  bool bounded_intervals = true;
  bool closed_intervals = true;
  bool inhibitor_net = false;
  bool priority_net = false;

  // The environment holds "IPTPN" (its value does not matter): disabling and
  // enabling links are accepted, and disabling links block like priorities.
  bool iptpn = false;
  // The length of its value (0 when unset or empty): only a non-empty value
  // makes the strong construction honour the "-o " and "-* " relations.
  std::int32_t iptpn_length = 0;

  // The positional file names as given ("" or "-": the standard stream).
  std::string infile;
  std::string outfile;
  std::string digestfile;
  std::string errorfile;

  // Names of the opened files, "" for the standard streams. For a .tts input
  // `input_file_name` is the net description found beside it.
  std::string input_file_name;
  std::string output_file_name;
  std::string digest_file_name;

  std::string version_banner = "Vesk version ? -- ? -- MORV/KELD\n";
};

// The cells with their defaults.
OptionCells init_option_cells();

// The version banner, one line ending in a newline.
std::string compose_version_banner();

}  // namespace vesk::options
