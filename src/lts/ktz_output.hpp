#pragma once
// The compressed .ktz stream: bytes gather in a 524288-byte buffer that is
// handed to zlib when full and at the end. Every zlib result is checked; a
// stream that cannot be opened, written or closed ends the output with the
// writer failure "cannot open or write " and the file's name.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

  void write(std::span<const std::uint8_t> bytes);
  // Hands the rest of the buffer over and closes the stream.
  void finish();
  bool open() const { return stream_ != nullptr; }

 private:
  void hand_over(std::size_t size);

  static constexpr std::size_t buffer_size = 524288;
  std::string file_name_;
  void* stream_ = nullptr;  // gzFile
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
};

}  // namespace vesk::lts
