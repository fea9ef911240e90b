#pragma once
// A growable array in one anonymous memory mapping. Growing remaps the pages
// instead of copying them, so peak memory stays at the bytes in use. An array
// read at random may ask for huge pages: with small pages nearly every access
// of a large store would also miss the address translation cache (arrays
// written in order gain nothing and would only pay for the larger pages).
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::graph {

template <class T>
class MappedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MappedArray() = default;
  explicit MappedArray(bool random_access) : huge_pages_(random_access) {}
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;
  MappedArray(MappedArray&& o) noexcept { swap(o); }
  MappedArray& operator=(MappedArray&& o) noexcept {
    MappedArray(std::move(o)).swap(*this);
    return *this;
  }
  ~MappedArray() { unmap(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  void push_back(const T& v) {
    if (size_ == capacity_) reserve(size_ + 1);
    data_[size_++] = v;
  }
  // Grows or shrinks to n elements; new ones are set to fill.
  void resize(std::size_t n, const T& fill) {
    if (n > capacity_) reserve(n);
    for (std::size_t i = size_; i < n; ++i) data_[i] = fill;
    size_ = n;
  }
  // Grows or shrinks to n elements; new ones are left as they are.
  void resize_for_overwrite(std::size_t n) {
    if (n > capacity_) reserve(n);
    size_ = n;
  }
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t bytes = std::max<std::size_t>(capacity_ * sizeof(T) * 2, 64 * 1024);
    while (bytes < n * sizeof(T)) bytes *= 2;
    remap(bytes);
  }
  // Returns unused pages at the end.
  void shrink_to_fit() {
    const std::size_t bytes = round_up(size_ * sizeof(T));
    if (bytes < capacity_ * sizeof(T)) remap(bytes);
  }
  // Returns every page past the bytes in use, the unused part of a last
  // huge page too (the kernel splits it), for an array that is done growing.
  void release_slack() {
    const std::size_t bytes = (size_ * sizeof(T) + 4095) / 4096 * 4096;
    if (bytes < capacity_ * sizeof(T)) remap_exactly(bytes);
  }
  void clear() {
    unmap();
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  // Bytes in use, in whole pages.
  std::size_t bytes() const { return round_up(size_ * sizeof(T)); }

 private:
  static constexpr std::size_t huge_page = std::size_t{2} << 20;
  static std::size_t round_up(std::size_t bytes) {
    const std::size_t page = bytes >= huge_page ? huge_page : 4096;
    return (bytes + page - 1) / page * page;
  }

  void remap(std::size_t bytes) { remap_exactly(round_up(bytes)); }
  void remap_exactly(std::size_t bytes) {
    void* p;
    if (bytes == 0) {
      unmap();
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    if (data_ == nullptr) {
      p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
      p = mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE);
    }
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (huge_pages_ && bytes >= huge_page) madvise(p, bytes, MADV_HUGEPAGE);
    data_ = static_cast<T*>(p);
    capacity_ = bytes / sizeof(T);
  }
  void unmap() {
    if (data_ != nullptr) munmap(data_, capacity_ * sizeof(T));
  }
  void swap(MappedArray& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
    std::swap(huge_pages_, o.huge_pages_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool huge_pages_ = false;
};

}  // namespace vesk::graph
