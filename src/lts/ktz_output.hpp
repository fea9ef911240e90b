#pragma once
// The compressed .ktz stream. The header and the records are gathered in
// its byte buffer, which goes to zlib in blocks of at least 524288 bytes and
// at the end. Every zlib result is checked; a stream that cannot be opened,
// written or closed ends the output with the writer failure "cannot open or
// write " and the file's name.
#include <cstdint>
#include <string>

#include "lts/ktz_bytes.hpp"

namespace vesk::lts {

class KtzOutput {
 public:
  // Opens the named file, or for "" the standard output (through a duplicate
  // of descriptor 1; the caller has flushed its own stream on it).
  explicit KtzOutput(std::string file_name);
  KtzOutput(const KtzOutput&) = delete;
  KtzOutput& operator=(const KtzOutput&) = delete;
  // Closes a stream that was not finished, without checking.
  ~KtzOutput();

  // Where the next bytes go; `written()` after each record or header.
  KtzBytes& bytes() { return bytes_; }
  void written() {
    if (bytes_.bytes().size() >= block_size) hand_over();
  }
  // Hands the rest over and closes the stream.
  void finish();

 private:
  void hand_over();

  static constexpr std::size_t block_size = 524288;
  std::string file_name_;
  void* stream_ = nullptr;  // gzFile
  KtzBytes bytes_;
};

}  // namespace vesk::lts
