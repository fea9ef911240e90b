#pragma once
// The positional files: the choice of the input notation, the net
// description of a time transition system, and the opening of the input,
// output, digest and error files with the checks between them.
#include <optional>
#include <string>
#include <string_view>

#include "options/option_cells.hpp"

namespace vesk::cli {

// The name with empty and "." components dropped and ".." resolved on the
// text alone ("." or "/" when nothing is left).
std::string canonical_path(std::string_view name);

struct SplitName {
  std::string base;
  std::optional<std::string> extension;
};

// The extension is the text after the last "." of the last component, when
// that "." is neither the first nor the last character of the component.
SplitName split_extension(std::string_view name);

// The absolute name of an existing file with every symbolic link resolved;
// nothing when the file or a directory on its way does not exist.
std::optional<std::string> full_path(const std::string& name);

// The end of the command line: settles the input notation (and for a time
// transition system the net description beside it), opens the input, then
// the output, digest and error files, and checks "-Vq" against the output
// file. Writes each refusal to the error stream and raises Bye.
void finish_command_line(options::OptionCells& cells);

// The data module of a time transition system read from `input_name` (the
// net description found beside it): the base of the name with ".so", always
// with a "/" so that the loader never searches its library path.
std::string data_module_path(std::string_view input_name);

}  // namespace vesk::cli
