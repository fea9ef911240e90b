/*
 * Walks the arguments once from left to right and writes what they ask for into the option cells.
 * The loop in parse_command_line looks each argument up in one table and calls the handler found
 * there. A handler that needs an argument of its own takes it by advancing the same cursor, so the
 * loop goes on behind it. What matches no flag fills the next file role. Because handlers write
 * straight into the cells, a later flag overrides an earlier one, and the order typed matters most
 * between mode flags and the switches they reset.
 */
#include "cli/flags.hpp"

#include <array>

#include "cli/usage.hpp"
#include "net/failures.hpp"

namespace vesk::cli {

namespace {

// With missing_argument a handler leaves the refusal to the loop, which reports the flag as a
// skipped argument.
enum class FlagResult { next, help, missing_argument };

// The cursor of the pass over the arguments.
struct Pass {
  std::span<const std::string> arguments;
  // Index of the first argument not yet taken. The loop moves it past a flag before calling the
  // handler, so take_argument gives the text right after that flag.
  std::size_t next = 0;
  options::OptionCells& cells;
  std::ostream& out;
  std::ostream& err;
  int positional_count = 0;

  // Takes the next argument whatever it looks like: in "-t -R" the "-R" becomes the text of "-t"
  // and is then refused as a bad argument. The view points into the caller's strings, which must
  // outlive it.
  std::optional<std::string_view> take_argument() {
    if (next >= arguments.size()) return std::nullopt;
    return std::string_view(arguments[next++]);
  }
};

// Names the refused argument and all those not yet taken. The cells keep what earlier flags wrote,
// since nothing is rolled back.
[[noreturn]] void refuse_skipping(Pass& pass, std::string_view current) {
  std::string message = "bad command line, skipping ";
  message += current;
  message += " ... ";
  for (std::size_t i = pass.next; i < pass.arguments.size(); ++i) {
    message += ' ';
    message += pass.arguments[i];
  }
  refuse_command_line(pass.err, message);
}

// The two failures are kept apart because they lead to different messages.
enum class DecimalStatus { absent, value, out_of_range };

// The number has a meaning only when the status is value; otherwise it is 0.
struct DecimalValue {
  DecimalStatus status;
  std::int32_t value;
};

// These are the characters isspace accepts in the "C" locale, tested without depending on the
// current locale.
constexpr bool is_conversion_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal integer of a flag argument: white space, an optional
// sign ("+", or "-" and "~" for a negative value), at least one digit; what
// follows the digits is ignored. Digits beyond the 32-bit range are reported
// instead of wrapping.
DecimalValue convert_flag_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_conversion_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '~')) {
    negative = text[i] != '+';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return {DecimalStatus::absent, 0};
  // The negative side reaches one further, so "-2147483648" is accepted while "2147483648" is out
  // of range.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once the limit is passed no digit is added any more, so the magnitude cannot wrap however
    // long the text is. The largest value it can reach is 2147483648 * 10 + 9, far below the
    // 64-bit range. The loop only runs on over the remaining digits.
    if (!overflow) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
      overflow = magnitude > limit;
    }
  }
  if (overflow) return {DecimalStatus::out_of_range, 0};
  // The sign is applied in 64 bits because a magnitude of 2147483648 has no positive 32-bit form.
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {DecimalStatus::value, static_cast<std::int32_t>(value)};
}

[[noreturn]] void refuse_bad_argument(std::ostream& err, std::string_view flag) {
  std::string message = "bad argument for flag ";
  message += flag;
  refuse_command_line(err, message);
}

[[noreturn]] void refuse_out_of_range(std::ostream& err, std::string_view flag, std::string_view text) {
  std::string message = "integer ";
  message += text;
  message += " out of range for flag ";
  message += flag;
  refuse_command_line(err, message);
}

// ---- switch flags -------------------------------------------------------

FlagResult help_flag(Pass& pass, std::string_view) {
  // The help ends the pass at once, so the arguments behind it are not looked at.
  print_help(pass.out, pass.cells.version_banner);
  return FlagResult::help;
}

FlagResult part_flag(Pass& pass, std::string_view) {
  refuse_command_line(pass.err, "-part option not provided yet, sorry");
}

// Cell and value are template parameters, so each switch becomes a plain function that fits the
// handler type of the table.
template <bool options::OptionCells::*cell, bool value>
FlagResult set_switch(Pass& pass, std::string_view) {
  pass.cells.*cell = value;
  return FlagResult::next;
}

FlagResult debug_flag(Pass& pass, std::string_view) {
  pass.cells.debug = true;
  pass.cells.stats = true;
  return FlagResult::next;
}

// A kind set here also keeps finish_command_line from deriving one from the output file's
// extension.
template <options::OutputKind kind>
FlagResult output_flag(Pass& pass, std::string_view) {
  pass.cells.output_kind = kind;
  return FlagResult::next;
}

// "-PNML" becomes "pnml". The shift from upper to lower case is applied to each character without
// a test, so a notation flag must consist of capital letters after the "-".
FlagResult notation_flag(Pass& pass, std::string_view flag) {
  std::string format(flag.substr(1));
  for (char& c : format) c = static_cast<char>(c - 'A' + 'a');
  pass.cells.input_format = format;
  return FlagResult::next;
}

// ---- flags with an argument --------------------------------------------

// A number flag: its cell, its bounds, and whether a value above 0 turns
// the stopping test off.
struct NumberFlag {
  std::string_view flag;
  std::int32_t options::OptionCells::*cell;
  // Both bounds are inclusive; without an upper one only the 32-bit range limits the value.
  std::int32_t lower;
  std::optional<std::int32_t> upper;
  bool clears_stopping_test;
};

// Each flag that flag_table gives to number_flag needs a row here, because the handler uses the
// row it finds without testing for null.
constexpr NumberFlag number_flags[] = {
    {"-pk", &options::OptionCells::polyhedra_int_size, 1, 3, false},
    {"-t", &options::OptionCells::time_limit, 0, std::nullopt, true},
    {"-b", &options::OptionCells::marking_bound, 0, std::nullopt, true},
    {"-m", &options::OptionCells::multi_enabledness_limit, 0, std::nullopt, false},
    {"-sc", &options::OptionCells::sc_value, 0, std::nullopt, false},
    {"-en", &options::OptionCells::enabled_lower_bound, 0, std::nullopt, false},
    {"-s", &options::OptionCells::stopping_test, 0, 1, false},
    {"-c", &options::OptionCells::state_limit, 0, std::nullopt, true},
    {"-kf", &options::OptionCells::ktz_level, 0, std::nullopt, false},
};

FlagResult number_flag(Pass& pass, std::string_view flag) {
  const NumberFlag* spec = nullptr;
  for (const NumberFlag& candidate : number_flags)
    if (candidate.flag == flag) spec = &candidate;
  const auto text = pass.take_argument();
  if (!text) return FlagResult::missing_argument;
  // Giving a level also selects the ktz output, in place of any kind chosen earlier.
  if (flag == "-kf") pass.cells.output_kind = options::OutputKind::ktz;
  const std::int32_t value = read_flag_integer(flag, *text, spec->lower, spec->upper, pass.err);
  pass.cells.*(spec->cell) = value;
  // A limit of 0 leaves the stopping test as it is. The order typed decides: "-s 1 -c 100" ends
  // with the test at 0, "-c 100 -s 1" with 1.
  if (spec->clears_stopping_test && value > 0) pass.cells.stopping_test = 0;
  return FlagResult::next;
}

// Stricter than the number flags: the argument must be exactly one digit from 0 to highest, so
// "03" and "2x" are refused. A missing argument is refused here as a bad one instead of being left
// to the loop. As one character is read, highest cannot usefully exceed 9.
template <std::int32_t options::OptionCells::*cell, std::int32_t highest>
FlagResult encoding_flag(Pass& pass, std::string_view flag) {
  const auto text = pass.take_argument();
  if (text && text->size() == 1 && (*text)[0] >= '0' && (*text)[0] <= '0' + highest) {
    pass.cells.*cell = (*text)[0] - '0';
    return FlagResult::next;
  }
  refuse_bad_argument(pass.err, flag);
}

// A plain "5" is stored as 5 over 1 and "2/4" as 2 over 4, without reduction. The numerator may be
// 0, the denominator must be at least 1.
FlagResult grid_flag(Pass& pass, std::string_view flag) {
  const auto text = pass.take_argument();
  if (!text) return FlagResult::missing_argument;
  const std::size_t slash = text->find('/');
  if (slash == std::string_view::npos) {
    const DecimalValue whole = convert_flag_decimal(*text);
    if (whole.status == DecimalStatus::absent) refuse_bad_argument(pass.err, flag);
    if (whole.status == DecimalStatus::out_of_range || whole.value < 0)
      refuse_out_of_range(pass.err, flag, *text);
    pass.cells.grid = {whole.value, 1};
    return FlagResult::next;
  }
  const std::string_view numerator_text = text->substr(0, slash);
  const std::string_view denominator_text = text->substr(slash + 1);
  // The conversion ignores what follows the digits, so without this test "1/2/3" would pass as
  // 1/2.
  if (denominator_text.find('/') != std::string_view::npos) refuse_bad_argument(pass.err, flag);
  const std::int32_t numerator = read_flag_integer(flag, numerator_text, 0, std::nullopt, pass.err);
  const std::int32_t denominator = read_flag_integer(flag, denominator_text, 1, std::nullopt, pass.err);
  pass.cells.grid = {numerator, denominator};
  return FlagResult::next;
}

// ---- mode flags ------------------------------------------------------------

enum class Keep : std::uint8_t { unchanged, set_false, set_true };

// What a mode flag does to the cells. The variant, class_inclusion and f1_variant can be left
// unchanged, so a value set earlier survives; the booleans at the end are always written.
struct ModeSpec {
  std::string_view flag;
  // The name recorded for the mode, which can differ from the flag typed: "-F1" is recorded as
  // "-F" and told apart by f1_variant.
  std::string_view mode_flag;
  // The group of modes the dispatch tests. Several flags share one: "-M", "-Mm", "-W" and "-Wm"
  // all belong to "-W".
  std::string_view family;
  std::int32_t v_variant;  // -1: unchanged
  Keep class_inclusion;
  Keep f1_variant;
  bool multi_enabledness;
  bool forget_time;
  bool forget_priorities;
  bool forget_inhibitors;
};

constexpr std::int32_t keep_variant = -1;
constexpr Keep U = Keep::unchanged;
constexpr Keep F = Keep::set_false;
constexpr Keep T = Keep::set_true;

// Within a family the other columns separate the modes: "-M" and "-W" differ in class_inclusion,
// "-W" and "-Wm" in multi_enabledness, and "-Qp" and "-Qb" in v_variant. The initialisers are
// positional, so a field added to ModeSpec in the middle shifts the columns of each row.
constexpr ModeSpec mode_specs[] = {
    {"-R", "-R", "-R", keep_variant, U, U, false, true, false, false},
    {"-C", "-C", "-C", keep_variant, U, U, false, true, true, true},
    {"-Cm", "-Cm", "-C", keep_variant, U, U, false, true, true, true},
    {"-V", "-V", "-V", 0, U, U, false, true, true, false},
    {"-Vq", "-Vq", "-V", 10, U, U, false, true, true, false},
    {"-Vl", "-Vl", "-V", 7, U, U, false, true, true, false},
    {"-Vf", "-Vf", "-V", 8, U, U, false, true, true, false},
    {"-Vo", "-Vo", "-V", 9, U, U, false, true, true, false},
    {"-Q", "-Q", "-V", 3, U, U, false, true, false, true},
    {"-Qh", "-Qh", "-V", 3, U, U, false, true, false, true},
    {"-Qp", "-Qp", "-V", 2, U, U, false, true, false, true},
    {"-Qb", "-Qb", "-V", 6, U, U, false, true, false, true},
    {"-Qz", "-Qz", "-V", 5, U, U, false, true, false, true},
    {"-Qc", "-Qc", "-V", 4, U, U, false, true, false, true},
    {"-P", "-P", "-P", keep_variant, U, U, false, true, true, false},
    {"-D", "-D", "-D", keep_variant, F, U, false, false, false, false},
    {"-F", "-F", "-F", keep_variant, F, F, false, false, false, false},
    {"-F1", "-F", "-F", keep_variant, F, T, false, false, false, false},
    {"-M", "-M", "-W", keep_variant, T, U, false, false, true, false},
    {"-Mm", "-Mm", "-W", keep_variant, T, U, true, false, true, false},
    {"-W", "-W", "-W", keep_variant, F, U, false, false, true, false},
    {"-Wm", "-Wm", "-W", keep_variant, F, U, true, false, true, false},
    {"-E", "-E", "-S", keep_variant, T, U, false, false, false, false},
    {"-S", "-S", "-S", keep_variant, F, U, false, false, false, false},
    {"-A", "-A", "-U", keep_variant, T, U, false, false, true, false},
    {"-U", "-U", "-U", keep_variant, F, U, false, false, true, false},
};

const ModeSpec& mode_spec(std::string_view flag) {
  for (const ModeSpec& spec : mode_specs)
    if (spec.flag == flag) return spec;
  // A mode flag added to flag_table without a row in mode_specs would end up here and silently run
  // as "-R".
  return mode_specs[0];  // unreachable: every mode entry of the table has a spec
}

void apply_keep(bool& cell, Keep keep) {
  if (keep != Keep::unchanged) cell = keep == Keep::set_true;
}

// The name is passed separately from the row because a list mode records its list with it.
void apply_mode(options::OptionCells& cells, const ModeSpec& spec, std::string mode_flag) {
  apply_keep(cells.class_inclusion, spec.class_inclusion);
  cells.mode_flag = std::move(mode_flag);
  cells.mode_family = spec.family;
  if (spec.v_variant != keep_variant) cells.v_variant = spec.v_variant;
  apply_keep(cells.f1_variant, spec.f1_variant);
  // These cells are overwritten, not merged, so a mode flag cancels switches typed before it: "-tc
  // -W" ends with forget_time false, "-W -tc" with true.
  cells.multi_enabledness = spec.multi_enabledness;
  cells.forget_inhibitors = spec.forget_inhibitors;
  cells.forget_priorities = spec.forget_priorities;
  cells.forget_time = spec.forget_time;
  cells.forget_stopwatch = false;
  cells.forget_data = false;
}

FlagResult mode_flag(Pass& pass, std::string_view flag) {
  const ModeSpec& spec = mode_spec(flag);
  // Clears a threshold left by an earlier "-Cm", which shares the family "-C".
  if (flag == "-C") pass.cells.coverability_threshold = 0;
  apply_mode(pass.cells, spec, std::string(spec.mode_flag));
  return FlagResult::next;
}

FlagResult threshold_mode_flag(Pass& pass, std::string_view flag) {
  const auto text = pass.take_argument();
  if (!text) return FlagResult::missing_argument;
  pass.cells.mode_flag = "-Cm";
  pass.cells.mode_family = "-C";
  const std::int32_t threshold = read_flag_integer(flag, *text, 0, std::nullopt, pass.err);
  pass.cells.coverability_threshold = threshold;
  apply_mode(pass.cells, mode_spec(flag), "-Cm");
  return FlagResult::next;
}

// The list is one argument, stored whole and neither split nor checked here. The recorded mode
// name includes it, as in -Vl "a b", so code that must recognise these modes has to test
// mode_family and v_variant instead of comparing mode_flag with the bare flag.
FlagResult list_mode_flag(Pass& pass, std::string_view flag) {
  const auto list = pass.take_argument();
  if (!list) return FlagResult::missing_argument;
  std::string typed(flag);
  typed += " \"";
  typed += *list;
  typed += '"';
  pass.cells.transition_list = std::string(*list);
  apply_mode(pass.cells, mode_spec(flag), std::move(typed));
  return FlagResult::next;
}

// ---- the table -------------------------------------------------------------

using Handler = FlagResult (*)(Pass&, std::string_view);

// The handler is passed the flag as well, since one function can serve many rows.
struct FlagEntry {
  std::string_view flag;
  Handler handler;
};

using C = options::OptionCells;

// The size must follow the rows. One row too many does not compile, but one too few leaves an
// entry with an empty flag and a null handler, which an empty argument would match. Flags are
// unique, so the order of the rows has no effect.
constexpr std::array<FlagEntry, 75> flag_table{{
    {"-help", help_flag},
    {"-bf", set_switch<&C::depth_first, false>},
    {"-pk", number_flag},
    {"-eq", set_switch<&C::class_inclusion, false>},
    {"-R", mode_flag},
    {"-V", mode_flag},
    {"-Vl", list_mode_flag},
    {"-Vo", list_mode_flag},
    {"-Qp", mode_flag},
    {"-Qb", mode_flag},
    {"-Qz", mode_flag},
    {"-Cm", threshold_mode_flag},
    {"-F", mode_flag},
    {"-M", mode_flag},
    {"-E", mode_flag},
    {"-Wm", mode_flag},
    {"-A", mode_flag},
    {"-r", set_switch<&C::relax_unbounded, true>},
    {"-t", number_flag},
    {"-b", number_flag},
    {"-m", number_flag},
    {"-g", set_switch<&C::liveness, false>},
    {"-tc", set_switch<&C::forget_time, true>},
    {"-pr", set_switch<&C::forget_priorities, true>},
    {"-dt", set_switch<&C::forget_data, true>},
    {"-v", output_flag<options::OutputKind::verbose>},
    {"-a", output_flag<options::OutputKind::aut>},
    {"-e", output_flag<options::OutputKind::mec>},
    {"-alt", output_flag<options::OutputKind::alt>},
    {"-k", output_flag<options::OutputKind::ktz>},
    {"-kf", number_flag},
    {"-sp", encoding_flag<&C::sp_encoding, 3>},
    {"-tp", encoding_flag<&C::tp_encoding, 3>},
    {"-lt", set_switch<&C::label_transition_props, true>},
    {"-NDR", notation_flag},
    {"-PNML", notation_flag},
    {"-stats", set_switch<&C::stats, true>},
    {"-debug", debug_flag},
    {"-TTS", notation_flag},
    {"-TPN", notation_flag},
    {"-NET", notation_flag},
    {"-ls", set_switch<&C::label_state_props, true>},
    {"-wp", encoding_flag<&C::wp_encoding, 1>},
    {"-d", set_switch<&C::digest, false>},
    {"-ktz", output_flag<options::OutputKind::ktz>},
    {"-bcg", output_flag<options::OutputKind::bcg>},
    {"-mec", output_flag<options::OutputKind::mec>},
    {"-aut", output_flag<options::OutputKind::aut>},
    {"-q", output_flag<options::OutputKind::digest_only>},
    {"-sc", number_flag},
    {"-sw", set_switch<&C::forget_stopwatch, true>},
    {"-inh", set_switch<&C::forget_inhibitors, true>},
    {"-p", set_switch<&C::explore, false>},
    {"-en", number_flag},
    {"-s", number_flag},
    {"-c", number_flag},
    {"-fsw", set_switch<&C::use_polyhedra, true>},
    {"-U", mode_flag},
    {"-S", mode_flag},
    {"-W", mode_flag},
    {"-Mm", mode_flag},
    {"-F1", mode_flag},
    {"-D", mode_flag},
    {"-C", mode_flag},
    {"-Qc", mode_flag},
    {"-Qh", mode_flag},
    {"-Q", mode_flag},
    {"-Vf", list_mode_flag},
    {"-Vq", mode_flag},
    {"-P", mode_flag},
    {"-part", part_flag},
    {"-incl", set_switch<&C::class_inclusion, true>},
    {"-grid", grid_flag},
    {"-df", set_switch<&C::depth_first, true>},
    {"-h", help_flag},
}};

// The whole argument has to match: "-t5" is not "-t" with 5 but an unknown flag.
const FlagEntry* find_flag(std::string_view argument) {
  for (const FlagEntry& entry : flag_table)
    if (entry.flag == argument) return &entry;
  return nullptr;
}

// A "-" uses up its position but leaves the name empty, so "a.net - d.txt" sets the input and the
// digest file and no output file. A fifth name is refused, and as that refusal does not return,
// role is set whenever the assignment is reached.
void assign_file_role(Pass& pass, std::string_view argument) {
  ++pass.positional_count;
  std::string* role = nullptr;
  switch (pass.positional_count) {
    case 1: role = &pass.cells.infile; break;
    case 2: role = &pass.cells.outfile; break;
    case 3: role = &pass.cells.digestfile; break;
    case 4: role = &pass.cells.errorfile; break;
    default: refuse_skipping(pass, argument);
  }
  *role = argument == "-" ? std::string() : std::string(argument);
}

}  // namespace

void refuse_command_line(std::ostream& err, std::string_view message) {
  err << message << '\n';
  err.flush();
  print_usage(err);
  throw Bye{};
}

std::int32_t read_flag_integer(std::string_view flag, std::string_view text, std::int32_t lower,
                               std::optional<std::int32_t> upper, std::ostream& err) {
  const DecimalValue converted = convert_flag_decimal(text);
  // With the bounds 1 to 3 of "-pk", "2x" gives 2, "4" is out of range and "x" is a bad argument.
  if (converted.status == DecimalStatus::absent) refuse_bad_argument(err, flag);
  if (converted.status == DecimalStatus::out_of_range || converted.value < lower ||
      (upper && converted.value > *upper))
    refuse_out_of_range(err, flag, text);
  return converted.value;
}

CommandLineEnd parse_command_line(std::span<const std::string> arguments, options::OptionCells& cells,
                                  std::ostream& out, std::ostream& err) {
  Pass pass{arguments, 0, cells, out, err};
  while (pass.next < arguments.size()) {
    const std::string_view current = arguments[pass.next++];
    const FlagEntry* entry = find_flag(current);
    if (entry != nullptr) {
      const FlagResult result = entry->handler(pass, entry->flag);
      if (result == FlagResult::help) return CommandLineEnd::help_written;
      if (result == FlagResult::next) continue;
      // A flag that needs an argument stands last: it is refused like an
      // argument that matches no flag.
    }
    // A lone "-" is let through as a file position; anything longer that starts with "-" is
    // refused here.
    if (current.size() > 1 && current[0] == '-') refuse_skipping(pass, current);
    assign_file_role(pass, current);
  }
  return CommandLineEnd::finished;
}

}  // namespace vesk::cli
