#include "lts/ktz_output.hpp"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

#include "lts/lts_error.hpp"

namespace vesk::lts {

namespace {

gzFile handle(void* stream) { return static_cast<gzFile>(stream); }

}  // namespace

KtzOutput::KtzOutput(std::string file_name) : file_name_(std::move(file_name)) {
  gzFile file = nullptr;
  if (file_name_.empty()) {
    const int fd = ::dup(STDOUT_FILENO);
    if (fd >= 0) {
      file = gzdopen(fd, "wb1");
      if (file == nullptr) ::close(fd);
    }
  } else {
    file = gzopen(file_name_.c_str(), "wb1");
  }
  if (file == nullptr) throw write_failure(file_name_);
  stream_ = file;
  if (gzbuffer(file, 1u << 20) != 0) throw write_failure(file_name_);
  buffer_.resize(buffer_size);
}

KtzOutput::~KtzOutput() {
  if (stream_ != nullptr) gzclose(handle(stream_));
}

void KtzOutput::hand_over(std::size_t size) {
  if (size == 0) return;
  if (gzwrite(handle(stream_), buffer_.data(), static_cast<unsigned>(size)) != static_cast<int>(size)) {
    throw write_failure(file_name_);
  }
}

void KtzOutput::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (position_ == buffer_size) {
      hand_over(buffer_size);
      position_ = 0;
    }
    const std::size_t n = std::min(bytes.size(), buffer_size - position_);
    std::memcpy(buffer_.data() + position_, bytes.data(), n);
    position_ += n;
    bytes = bytes.subspan(n);
  }
}

void KtzOutput::finish() {
  hand_over(position_);
  position_ = 0;
  gzFile file = handle(stream_);
  stream_ = nullptr;
  if (gzclose(file) != Z_OK) throw write_failure(file_name_);
}

}  // namespace vesk::lts
