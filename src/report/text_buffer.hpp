#pragma once
// A write buffer in front of an output stream. Listings write one line per
// stored state of graphs with millions of states, so the text is gathered here
// (integers formatted with to_chars) and handed to the stream in large blocks.
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace vesk::report {

class TextBuffer {
 public:
  explicit TextBuffer(std::ostream& out) : out_(&out) { text_.reserve(block_size + 64); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { drain(); }

  TextBuffer& put(std::string_view s) {
    text_.append(s);
    if (text_.size() >= block_size) drain();
    return *this;
  }
  TextBuffer& put(char c) {
    text_.push_back(c);
    if (text_.size() >= block_size) drain();
    return *this;
  }
  // Decimal, a negative value as "-" and its magnitude.
  TextBuffer& put_int(std::int64_t v) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    return put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  }
  // Hands the gathered text to the stream (without flushing the stream).
  void drain() {
    if (!text_.empty()) {
      out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
      text_.clear();
    }
  }
  // Hands the text over and flushes the stream.
  void flush() {
    drain();
    out_->flush();
  }
  std::ostream& stream() { return *out_; }

 private:
  static constexpr std::size_t block_size = 1 << 16;
  std::ostream* out_;
  std::string text_;
};

// Decimal text of an integer, for the few places that need a string.
inline std::string int_text(std::int64_t v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  return std::string(digits, r.ptr);
}

}  // namespace vesk::report
