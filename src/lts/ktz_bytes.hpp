#pragma once
// The byte forms of the .ktz format: unsigned base-128 varints (low seven
// bits first, the high bit on every byte but the last), zigzag varints of
// signed values (0, 1, -1, 2 ... become 0, 2, 1, 4 ...), fixed-width
// big-endian integers and strings. A record or the header is gathered here
// and then appended to the compressed output as one block.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "net/failures.hpp"

namespace vesk::lts {

class KtzBytes {
 public:
  void clear() { size_ = 0; }
  std::span<const std::uint8_t> bytes() const { return {data_.data(), size_}; }

  void byte(std::uint8_t b) {
    room(1);
    data_[size_++] = b;
  }
  void varint(std::uint64_t v) {
    room(10);
    std::uint8_t* p = data_.data() + size_;
    while (v >= 0x80) {
      *p++ = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(v);
    size_ = static_cast<std::size_t>(p - data_.data());
  }
  // A count or a column, which is never negative.
  void count(std::int64_t v) {
    if (v < 0) throw InternalError("a negative .ktz count, please report it");
    varint(static_cast<std::uint64_t>(v));
  }
  void zigzag(std::int64_t v) {
    varint(v >= 0 ? static_cast<std::uint64_t>(v) << 1 : (static_cast<std::uint64_t>(-(v + 1)) << 1) | 1);
  }
  // Two's complement, most significant byte first.
  void int32(std::int32_t v) { big_endian(static_cast<std::uint32_t>(v), 4); }
  void int64(std::int64_t v) { big_endian(static_cast<std::uint64_t>(v), 8); }
  // The bytes alone, and with their length in front.
  void text(std::string_view s) {
    room(s.size());
    for (const char c : s) data_[size_++] = static_cast<std::uint8_t>(c);
  }
  void string(std::string_view s) {
    varint(s.size());
    text(s);
  }

 private:
  void room(std::size_t n) {
    if (data_.size() - size_ < n) data_.resize(2 * data_.size() + n + 256);
  }
  void big_endian(std::uint64_t v, int width) {
    room(8);
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
      data_[size_++] = static_cast<std::uint8_t>(v >> shift);
  }

  std::vector<std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace vesk::lts
