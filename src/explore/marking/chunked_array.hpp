#pragma once
// A growable array in fixed-size chunks. Growing never copies what is already
// stored, so peak memory stays at the bytes in use plus one chunk (a doubling
// vector holds three times its content while it moves), and references to
// elements stay valid while the array grows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::marking {

template <class T, unsigned ChunkBits = 16>
class ChunkedArray {
 public:
  static constexpr std::size_t chunk_size = std::size_t{1} << ChunkBits;

  ChunkedArray() = default;
  ChunkedArray(ChunkedArray&&) noexcept = default;
  ChunkedArray& operator=(ChunkedArray&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return chunks_[i >> ChunkBits][i & (chunk_size - 1)]; }
  const T& operator[](std::size_t i) const {
    return chunks_[i >> ChunkBits][i & (chunk_size - 1)];
  }

  void push_back(const T& v) {
    if ((size_ & (chunk_size - 1)) == 0 && (size_ >> ChunkBits) == chunks_.size()) add_chunk();
    (*this)[size_++] = v;
  }

  // Grows to n elements, new ones set to fill.
  void resize(std::size_t n, const T& fill) {
    while (size_ < n) push_back(fill);
  }

  void clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

  // Bytes held: whole chunks plus the chunk table.
  std::size_t bytes() const {
    return chunks_.size() * chunk_size * sizeof(T) + chunks_.capacity() * sizeof(void*);
  }

 private:
  void add_chunk() { chunks_.push_back(std::make_unique_for_overwrite<T[]>(chunk_size)); }

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace vesk::marking
