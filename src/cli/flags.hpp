#pragma once
// The command-line pass: every argument is matched against the flag table;
// an argument that matches no flag is a positional file name.
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "options/option_cells.hpp"

namespace vesk::cli {

enum class CommandLineEnd { finished, help_written };

// Runs the pass over `arguments` (without the program name). "-help" and
// "-h" write the help to `out` and end the pass with help_written. A refused
// command line writes its message and the usage text to `err` and raises Bye.
CommandLineEnd parse_command_line(std::span<const std::string> arguments, options::OptionCells& cells,
                                  std::ostream& out, std::ostream& err);

// Writes the message, a newline, flushes, writes the usage text, raises Bye.
[[noreturn]] void refuse_command_line(std::ostream& err, std::string_view message);

// The integer argument of a flag, within [lower, upper]. A text without a
// leading integer, or one whose value is outside the bounds (or outside the
// 32-bit range), refuses the command line.
std::int32_t read_flag_integer(std::string_view flag, std::string_view text, std::int32_t lower,
                               std::optional<std::int32_t> upper, std::ostream& err);

}  // namespace vesk::cli
