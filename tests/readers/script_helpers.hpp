#pragma once
// Net scripts in a scratch directory: files are written there and the script
// is read through the reading stage under its path, so that loads, sources
// and their messages see real files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "read_helpers.hpp"

namespace vesk::readers::test {

// The live nodes only (absorbed ones are what the finished net leaves out),
// in the form of show_net.
inline std::string show_live_net(const ParsedNet& net) {
  ParsedNet live;
  live.name = net.name;
  std::ostringstream ignored;
  net.names.for_each_ascending([&](const NetNode& node) {
    if (node.status < 0) return;
    NetNode& copy = is_place(node) ? declare_place(node.name, live, ignored)
                                   : declare_transition(node.name, live, ignored);
    copy.label = node.label;
    copy.kind = node.kind;
  });
  return show_net(live);
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::string write(const std::string& relative, std::string_view text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

struct ScriptOutcome {
  bool ok = false;
  std::string net;  // show_live_net of the result when ok
  std::string err;
};

// Reads the file through the reading stage under the given name.
inline ScriptOutcome read_file(InputNotation notation, const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream err;
  ScriptOutcome outcome;
  try {
    const ParsedNet net = read_input_net(notation, input, path, err);
    outcome.ok = true;
    outcome.net = show_live_net(net);
  } catch (const Bye&) {
  }
  outcome.err = err.str();
  return outcome;
}

}  // namespace vesk::readers::test
