#include "lts/ktz_output.hpp"

#include <unistd.h>
#include <zlib.h>

#include "lts/lts_error.hpp"

namespace vesk::lts {

namespace {

gzFile handle(void* stream) { return static_cast<gzFile>(stream); }

// The whole file at zlib's default level: readers and stored files expect
// its bytes, not only what the stream inflates to.
constexpr const char* write_mode = "wb";

}  // namespace

KtzOutput::KtzOutput(std::string file_name) : file_name_(std::move(file_name)) {
  gzFile file = nullptr;
  if (file_name_.empty()) {
    const int fd = ::dup(STDOUT_FILENO);
    if (fd >= 0) {
      file = gzdopen(fd, write_mode);
      if (file == nullptr) ::close(fd);
    }
  } else {
    file = gzopen(file_name_.c_str(), write_mode);
  }
  if (file == nullptr) throw write_failure(file_name_);
  stream_ = file;
  // Below the size of the blocks handed over, so that zlib compresses them
  // where they are instead of copying them first.
  if (gzbuffer(file, 1u << 17) != 0) throw write_failure(file_name_);
}

KtzOutput::~KtzOutput() {
  if (stream_ != nullptr) gzclose(handle(stream_));
}

void KtzOutput::hand_over() {
  const std::span<const std::uint8_t> block = bytes_.bytes();
  if (!block.empty() && gzwrite(handle(stream_), block.data(), static_cast<unsigned>(block.size())) !=
                            static_cast<int>(block.size())) {
    throw write_failure(file_name_);
  }
  bytes_.clear();
}

void KtzOutput::finish() {
  hand_over();
  gzFile file = handle(stream_);
  stream_ = nullptr;
  if (gzclose(file) != Z_OK) throw write_failure(file_name_);
}

}  // namespace vesk::lts
