#pragma once
// The .bcg bridge: the library "libbcg.so", loaded at run time and driven
// through its VESK_WRITE_ entry points (platform/bcg/vesk_bcg.h): open a
// file, add one edge at a time, close it. For the standard output the
// bridge writes a private temporary file, which closing copies to the
// output stream; the temporary file is removed on every path.
#include <cstdint>
#include <ostream>
#include <string>

#include "bcg/vesk_bcg.h"

namespace vesk::lts {

class BcgBridge {
 public:
  static constexpr const char* library_name = "libbcg.so";
  static constexpr const char* creator = "vesk 2.6.7";

  // Loads the library and binds every entry point; LtsWriteError "cannot
  // load libbcg" when the library or one of its entries is missing.
  explicit BcgBridge(const char* library = library_name);
  BcgBridge(const BcgBridge&) = delete;
  BcgBridge& operator=(const BcgBridge&) = delete;
  ~BcgBridge();

  // Opens the named output, or for "" a temporary file whose bytes close()
  // hands to `standard_output`.
  void open(const std::string& output_name, std::ostream& standard_output);
  void edge(std::int32_t source, const std::string& label, std::int32_t target);
  // Closes the file (copying a temporary file to the standard output). A
  // bridge that is not open does nothing.
  void close();

 private:
  void remove_temporary();

  vesk_bcg_write_open open_ = nullptr;
  vesk_bcg_write_edge edge_ = nullptr;
  vesk_bcg_write_close close_ = nullptr;
  std::string output_name_;
  std::string temporary_;  // "" unless the standard output is the target
  std::ostream* standard_output_ = nullptr;
  bool is_open_ = false;
};

}  // namespace vesk::lts
