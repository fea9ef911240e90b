#pragma once
// Dense fixed-width encoding of markings. Every place gets a lane of
// `lane_bits` bits (1, 2, 4, 8, 16 or 32) and lanes are packed into 32-bit
// words from the most significant end, place 0 first; an absent place is a
// zero lane. All markings of a construction share one width, so a marking is
// a fixed number of words and needs no offset. Narrow lanes hold counts from
// 0 to 2^bits - 1; only 32-bit lanes hold negative counts (omega, -1), read
// back as signed. A count that does not fit makes the store widen every lane.
#include <bit>
#include <cstdint>

namespace vesk::marking {

class MarkingLayout {
 public:
  MarkingLayout() = default;
  MarkingLayout(std::uint32_t places, std::uint32_t lane_bits)
      : places_(places),
        lane_bits_(lane_bits),
        lanes_per_word_(32 / lane_bits),
        lane_shift_(static_cast<std::uint32_t>(std::countr_zero(lanes_per_word_))),
        words_((places + lanes_per_word_ - 1) / lanes_per_word_),
        lane_mask_(lane_bits == 32 ? 0xffffffffu : (1u << lane_bits) - 1) {}

  std::uint32_t places() const { return places_; }
  std::uint32_t lane_bits() const { return lane_bits_; }
  std::uint32_t lanes_per_word() const { return lanes_per_word_; }
  std::uint32_t words() const { return words_; }
  bool wide() const { return lane_bits_ == 32; }

  bool fits(std::int32_t count) const {
    return wide() || (count >= 0 && static_cast<std::uint32_t>(count) <= lane_mask_);
  }

  // Lanes per word are a power of two, so no division is needed.
  std::uint32_t word_of(std::uint32_t place) const { return place >> lane_shift_; }
  std::uint32_t shift_of(std::uint32_t place) const {
    return 32 - lane_bits_ * ((place & (lanes_per_word_ - 1)) + 1);
  }

  // Writes the counts of every place into dense (one entry per place).
  void decode(const std::uint32_t* w, std::int32_t* dense) const {
    std::uint32_t p = 0;
    for (std::uint32_t i = 0; i < words_; ++i) {
      const std::uint32_t word = w[i];
      for (std::uint32_t shift = 32; shift >= lane_bits_ && p < places_; ++p) {
        shift -= lane_bits_;
        dense[p] = static_cast<std::int32_t>((word >> shift) & lane_mask_);
      }
    }
  }

  std::int32_t get(const std::uint32_t* w, std::uint32_t place) const { return lane(w[word_of(place)], place); }
  // The count of place in word, its word_of(place).
  std::int32_t lane(std::uint32_t word, std::uint32_t place) const {
    return static_cast<std::int32_t>((word >> shift_of(place)) & lane_mask_);
  }
  // count must fit.
  void set(std::uint32_t* w, std::uint32_t place, std::int32_t count) const {
    const std::uint32_t s = shift_of(place);
    std::uint32_t& word = w[word_of(place)];
    word = (word & ~(lane_mask_ << s)) | ((static_cast<std::uint32_t>(count) & lane_mask_) << s);
  }

  // The narrowest allowed width that holds count.
  static std::uint32_t bits_for(std::int32_t count) {
    if (count < 0) return 32;
    std::uint32_t bits = 1;
    while (bits < 32 && static_cast<std::uint32_t>(count) > ((1u << bits) - 1)) bits *= 2;
    return bits;
  }

 private:
  std::uint32_t places_ = 0;
  std::uint32_t lane_bits_ = 1;
  std::uint32_t lanes_per_word_ = 32;
  std::uint32_t lane_shift_ = 5;
  std::uint32_t words_ = 0;
  std::uint32_t lane_mask_ = 1;
};

}  // namespace vesk::marking
