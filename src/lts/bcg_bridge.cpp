#include "lts/bcg_bridge.hpp"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "lts/lts_error.hpp"
#include "modules/module_symbols.hpp"

namespace vesk::lts {

namespace {

LtsWriteError cannot_load() { return LtsWriteError{"cannot load libbcg"}; }

// Every entry point of a bridge, looked up even where it is never called,
// so that an incomplete library is refused before anything is written.
constexpr const char* entry_names[] = {
    "VESK_READ_BCG_OPEN",   "VESK_READ_BCG_CLOSE",      "VESK_READ_NB_STATES",   "VESK_READ_NB_EDGES",
    "VESK_READ_NB_LABELS",  "VESK_READ_STATE_NB_SUCCS", "VESK_READ_STATE_SUCCS", "VESK_WRITE_BCG_OPEN",
    "VESK_WRITE_BCG_CLOSE", "VESK_WRITE_BCG_EDGE",
};

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

BcgBridge::BcgBridge(const char* library) {
  // The library stays loaded until the program exits.
  std::string reason;
  void* handle = modules::open_shared_object(library, reason);
  if (handle == nullptr) throw cannot_load();
  for (const char* name : entry_names) {
    void* entry = ::dlsym(handle, name);
    if (entry == nullptr) throw cannot_load();
    const std::string_view n(name);
    if (n == "VESK_WRITE_BCG_OPEN") open_ = reinterpret_cast<vesk_bcg_write_open>(entry);
    if (n == "VESK_WRITE_BCG_EDGE") edge_ = reinterpret_cast<vesk_bcg_write_edge>(entry);
    if (n == "VESK_WRITE_BCG_CLOSE") close_ = reinterpret_cast<vesk_bcg_write_close>(entry);
  }
}

BcgBridge::~BcgBridge() {
  if (is_open_) close_(0);
  remove_temporary();
}

void BcgBridge::remove_temporary() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void BcgBridge::open(const std::string& output_name, std::ostream& standard_output) {
  output_name_ = output_name;
  standard_output_ = &standard_output;
  std::string path = output_name;
  if (output_name.empty()) {
    // A failure names the temporary file, the one that could not be made.
    const std::string pattern = temporary_directory() + "/vesk-XXXXXX.bcg";
    std::string name = pattern;
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) throw write_failure(pattern);
    ::close(fd);
    temporary_ = name;
    path = name;
  }
  if (open_(path.c_str(), 0, 2, creator, 0) != 0) throw write_failure(path);
  is_open_ = true;
}

void BcgBridge::edge(std::int32_t source, const std::string& label, std::int32_t target) {
  if (edge_(source, label.c_str(), target) != 0) throw write_failure(output_name_);
}

void BcgBridge::close() {
  if (!is_open_) return;
  is_open_ = false;
  const bool closed = close_(0) == 0;
  if (!temporary_.empty()) {
    // The standard output receives what the bridge wrote, even after a
    // failure (what was written to it stays written).
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    bool copied = fd >= 0;
    if (fd >= 0) {
      char block[1 << 16];
      for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) copied = false;
        if (got <= 0) break;
        standard_output_->write(block, got);
      }
      ::close(fd);
    }
    remove_temporary();
    standard_output_->flush();
    if (!copied || !*standard_output_) throw write_failure(output_name_);
  }
  if (!closed) throw write_failure(output_name_);
}

}  // namespace vesk::lts
