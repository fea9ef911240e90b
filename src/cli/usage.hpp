#pragma once
// The usage text (seven lines) and the help table of the command line.
#include <ostream>
#include <string_view>

namespace vesk::cli {

// Writes the usage text; does not flush.
void print_usage(std::ostream& out);

// Writes the help table; does not flush.
void print_help_table(std::ostream& out);

// The help output of "-h" and "-help": banner, usage text, help table, flush.
void print_help(std::ostream& out, std::string_view version_banner);

}  // namespace vesk::cli
