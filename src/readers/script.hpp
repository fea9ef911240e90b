#pragma once
// The net script interpreter. A script is a file of lines, one instruction a
// line: the line forms of the .net and .ndr notations act on the net on top
// of the stack; "load" and "source" bring in other files; "new", "dup",
// "ren", "sync", "merge" and "chain" push, relabel and compose whole nets.
// The entry read_tpn_script is declared in readers/notations.hpp.
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/reading_context.hpp"

namespace vesk::readers {

// The extension of a file name token: the text after the last "." of its
// last path component, when that "." is neither the component's first nor
// its last byte; "" otherwise.
std::string_view script_file_extension(std::string_view token);

// The path of an included file: an absolute token unchanged, any other one
// joined to the directory of the including file (nothing is normalised).
std::string resolve_included_path(std::string_view including_file, std::string_view token);

class ScriptInterpreter {
 public:
  ScriptInterpreter(std::istream& input, const std::string& input_name, ReadingContext& context);

  // Reads the script to its end and takes the net on top of the stack off it.
  ParsedNet run();

 private:
  // One file being read: the script itself at the bottom, included files
  // above it. A finished included file is closed as soon as it is popped.
  struct ScriptFile {
    std::unique_ptr<std::ifstream> owned;
    std::istream* input;
    std::string name;
    std::int32_t line_counter = 1;
  };

  // The next line of the file files_[current]; false at its end. A failed
  // read of an included file is reported here, of the script by the caller.
  bool read_included_line(std::size_t current, std::string& line);
  [[noreturn]] void report_read_failure(const std::string& name, int error_number);
  void execute_script_line(std::int32_t number, std::string_view line);
  [[noreturn]] void report_script_error(std::string_view message);

  void script_include(std::string_view rest, bool push_net);
  void script_new(std::string_view rest);
  void script_dup(std::string_view rest);
  void script_ren(std::int32_t number, std::string_view rest);
  enum class Composition { Sync, Merge, Chain };
  void script_compose(Composition kind, std::string_view rest);

  ReadingContext& context_;
  std::vector<ScriptFile> files_;
};

}  // namespace vesk::readers
