#pragma once
// The failure of an LTS writer that cannot complete its file: a name the
// format cannot carry, a bridge library that cannot be loaded, a write
// error. The output step reports the message, removes the file and ends
// the run with status 1.
#include <string>

namespace vesk::lts {

struct LtsWriteError {
  std::string message;
};

// "cannot open or write " and the output file's name ("" for the standard
// output).
inline LtsWriteError write_failure(const std::string& file_name) {
  return LtsWriteError{"cannot open or write " + file_name};
}

}  // namespace vesk::lts
