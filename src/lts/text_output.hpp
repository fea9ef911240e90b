#pragma once
// The write buffer of the text formats (.aut, .mec). Lines are gathered in
// large blocks and handed to the output stream; a stream that fails to take
// a block (a full disk, a closed pipe) ends the output with the writer
// failure "cannot open or write " and the file's name.
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lts/lts_error.hpp"

namespace vesk::lts {

class TextOutput {
 public:
  TextOutput(std::ostream& out, std::string file_name) : out_(&out), file_name_(std::move(file_name)) {
    text_.reserve(block_size + 256);
  }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  // What was gathered reaches the stream even when a failure ends the output
  // (on the standard output it stays written).
  ~TextOutput() {
    if (!text_.empty()) out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
  }

  TextOutput& put(std::string_view s) {
    text_.append(s);
    if (text_.size() >= block_size) drain();
    return *this;
  }
  TextOutput& put(char c) {
    text_.push_back(c);
    if (text_.size() >= block_size) drain();
    return *this;
  }
  // Decimal, a negative value as "-" and its magnitude.
  TextOutput& put_int(std::int64_t v) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    return put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  }

  // Hands everything to the stream and flushes it; raises the writer failure
  // when the stream did not take it all.
  void finish() {
    drain();
    out_->flush();
    if (!*out_) throw write_failure(file_name_);
  }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 18;

  void drain() {
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
    if (!*out_) throw write_failure(file_name_);
  }

  std::ostream* out_;
  std::string file_name_;
  std::string text_;
};

}  // namespace vesk::lts
