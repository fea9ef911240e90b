#include "explore/marking/marking_codec.hpp"

#include <algorithm>
#include <bit>

namespace vesk::marking {

std::uint32_t MarkingCodec::words_for(std::uint64_t bits) {
  return static_cast<std::uint32_t>(std::max<std::uint64_t>((bits + 31) / 32, 1));
}

MarkingCodec MarkingCodec::with_dictionaries(std::uint32_t words) {
  MarkingCodec c(words);
  c.shape_.identity = false;
  c.shape_.key_words = 1;
  c.shape_.columns.assign(words, Placement{});
  c.dictionaries_.resize(words);
  for (Dictionary& d : c.dictionaries_) size_table(d, 4);
  c.widths_.assign(words, 0);
  return c;
}

void MarkingCodec::decode(const Shape& shape, const std::uint32_t* key, std::uint32_t* dense) const {
  if (shape.identity) {
    std::copy_n(key, words_, dense);
    return;
  }
  for (std::uint32_t i = 0; i < words_; ++i) {
    const Placement& c = shape.columns[i];
    const std::uint32_t code = extract(key, c);
    dense[i] = c.plain ? code : dictionaries_[i].values[code];
  }
}

void MarkingCodec::rekey(const Shape& shape, const std::uint32_t* old_key, std::uint32_t* key) const {
  if (shape.identity || shape_.identity) {
    scratch_.resize(words_);
    decode(shape, old_key, scratch_.data());
    encode_known(scratch_.data(), key);
    return;
  }
  std::fill_n(key, shape_.key_words, 0u);
  if (moves_valid_) {
    for (const Move& m : moves_) copy_bits(old_key, shape.key_words, m, key);
    return;
  }
  for (std::uint32_t i = 0; i < words_; ++i) {
    const Placement& was = shape.columns[i];
    const std::uint32_t code = extract(old_key, was);
    // A column just turned plain holds its word.
    const bool to_word = shape_.columns[i].plain && !was.plain;
    put(key, shape_.columns[i], to_word ? dictionaries_[i].values[code] : code);
  }
}

void MarkingCodec::copy_bits(const std::uint32_t* from, std::uint32_t from_words, const Move& m,
                             std::uint32_t* to) {
  for (std::uint32_t done = 0; done < m.bits;) {
    const std::uint32_t n = std::min(32u, m.bits - done);
    const std::uint32_t a = m.from + done;
    std::uint64_t v = from[a / 32];
    if (a / 32 + 1 < from_words) v |= std::uint64_t{from[a / 32 + 1]} << 32;
    v = (v >> (a % 32)) & ((std::uint64_t{1} << n) - 1);
    const std::uint32_t b = m.to + done;
    const std::uint64_t placed = v << (b % 32);
    to[b / 32] |= static_cast<std::uint32_t>(placed);
    if (b % 32 + n > 32) to[b / 32 + 1] |= static_cast<std::uint32_t>(placed >> 32);
    done += n;
  }
}

bool MarkingCodec::encode_known(const std::uint32_t* dense, std::uint32_t* key) const {
  if (shape_.identity) {
    std::copy_n(dense, words_, key);
    return true;
  }
  std::fill_n(key, shape_.key_words, 0u);
  for (std::uint32_t i = 0; i < words_; ++i) {
    const std::uint32_t code = code_of(i, dense[i]);
    if (code == no_code && !shape_.columns[i].plain) return false;
    put(key, shape_.columns[i], code);
  }
  return true;
}

bool MarkingCodec::encode_known(const std::uint32_t* dense, const std::uint32_t* ref_dense,
                                const std::uint32_t* ref_key, std::uint32_t* key) const {
  return encode_changed(dense, ref_dense, ref_key, Columns{words_}, key);
}

void MarkingCodec::size_table(Dictionary& d, std::uint32_t bits) {
  d.table_bits = bits;
  d.slot_shift = 64 - bits;
  d.table.assign(std::size_t{1} << bits, empty_cell);
  d.last = d.table.size() - 1;
}

void MarkingCodec::enter(Dictionary& d, std::uint32_t w) {
  // At most half full: probe runs stay short.
  if ((d.values.size() + 1) * 2 > d.table.size()) {
    size_table(d, d.table_bits + 1);
    for (std::uint32_t code = 0; code < d.values.size(); ++code) {
      std::size_t at = slot_of(d, d.values[code]);
      while (d.table[at] != empty_cell) at = (at + 1) & d.last;
      d.table[at] = std::uint64_t{code} << 32 | d.values[code];
    }
  }
  std::size_t at = slot_of(d, w);
  while (d.table[at] != empty_cell) at = (at + 1) & d.last;
  d.table[at] = d.values.size() << 32 | w;
  d.values.push_back(w);
}

bool MarkingCodec::add_words(const std::uint32_t* dense) { return add_words(dense, nullptr); }

bool MarkingCodec::add_words(const std::uint32_t* dense, const std::uint32_t* ref_dense) {
  if (shape_.identity) return true;
  bool fits = true;
  for (std::uint32_t i = 0; i < words_; ++i) {
    if (ref_dense != nullptr && dense[i] == ref_dense[i]) continue;
    if (shape_.columns[i].plain || code_of(i, dense[i]) != no_code) continue;
    Dictionary& d = dictionaries_[i];
    enter(d, dense[i]);
    if (widths_[i] < 32 && d.values.size() > (std::uint64_t{1} << widths_[i])) fits = false;
  }
  return fits;
}

void MarkingCodec::place(std::uint64_t states) {
  if (shape_.identity) return;
  const Shape before = shape_;
  const std::vector<std::uint32_t> widths_before = widths_;
  // The widths the dictionaries need; a column whose dictionary costs more
  // than its codes save turns plain. A dictionary costs about 20 bytes a
  // word (the word and two table cells): large ones must pay for
  // themselves in the bits they save.
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < words_; ++i) {
    if (!shape_.columns[i].plain) {
      const std::uint64_t k = dictionaries_[i].values.size();
      const auto width = static_cast<std::uint32_t>(k <= 1 ? 0 : std::bit_width(k - 1));
      const bool costly = k >= (1u << 16) && k * 20 * 8 > states * (32 - width);
      widths_[i] = costly ? 32 : width;
      shape_.columns[i].plain = costly;
    }
    bits += widths_[i];
  }
  std::uint32_t key_words = words_for(bits);
  // A column kept plain needs no lookup: large dictionaries are given up
  // while the keys take no more words for it, with a little room left for
  // the other columns to grow.
  constexpr std::uint64_t large = 4096;
  constexpr std::uint64_t room = 2;
  std::vector<std::uint32_t> by_size;
  for (std::uint32_t i = 0; i < words_; ++i) {
    if (!shape_.columns[i].plain && dictionaries_[i].values.size() >= large) by_size.push_back(i);
  }
  std::sort(by_size.begin(), by_size.end(), [&](std::uint32_t a, std::uint32_t b) {
    return dictionaries_[a].values.size() > dictionaries_[b].values.size();
  });
  for (const std::uint32_t i : by_size) {
    if (bits - widths_[i] + 32 + room > std::uint64_t{key_words} * 32) continue;
    bits += 32 - widths_[i];
    widths_[i] = 32;
    shape_.columns[i].plain = true;
  }
  // Keys a word shorter would not pay for the lookups.
  if (key_words + 1 >= words_) {
    shape_ = Shape{true, words_, {}, {}};
    return;
  }
  // Every new shape rewrites every key: while few states are stored,
  // growing columns get a bit or two more than they need, and the bits the
  // last key word has spare go to the columns nearest to outgrowing their
  // widths.
  std::vector<std::uint32_t> growing;
  for (std::uint32_t i = 0; i < words_; ++i) {
    if (!shape_.columns[i].plain && widths_[i] < 30) growing.push_back(i);
  }
  const std::uint32_t slack = states < 4096 ? 2 : states < 65536 ? 1 : 0;
  for (const std::uint32_t i : growing) {
    if (dictionaries_[i].values.size() > 1) {
      widths_[i] += slack;
      bits += slack;
    }
  }
  key_words = words_for(bits);
  const auto fullness = [&](std::uint32_t i) {
    const std::uint64_t k = dictionaries_[i].values.size();
    return k <= 1 ? 0.0 : static_cast<double>(k) / static_cast<double>(std::uint64_t{1} << widths_[i]);
  };
  std::stable_sort(growing.begin(), growing.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return fullness(a) > fullness(b); });
  for (std::size_t j = 0; j < growing.size() && bits < std::uint64_t{key_words} * 32; ++j) {
    ++widths_[growing[j]];
    ++bits;
  }
  shape_.key_words = key_words;
  shape_.column_at.assign(std::size_t{key_words} * 32, 0);
  std::uint32_t offset = 0;
  for (std::uint32_t i = 0; i < words_; ++i) {
    Placement& c = shape_.columns[i];
    const std::uint32_t width = widths_[i];
    if (width == 0) {
      c = Placement{};  // code 0, read from the first word
      continue;
    }
    c.at = offset / 32;
    c.shift = offset % 32;
    c.mask = width == 32 ? 0xffffffffu : (1u << width) - 1;
    c.crosses = c.shift + width > 32;
    std::fill_n(shape_.column_at.begin() + offset, width, i);
    offset += width;
  }
  plan_moves(before, widths_before);
}

// Codes keep their values, and a column that widened pushes those after it
// up: while no column turned plain, the keys are copied in runs of bits.
void MarkingCodec::plan_moves(const Shape& before, const std::vector<std::uint32_t>& widths_before) {
  moves_.clear();
  moves_valid_ = !before.identity;
  std::uint32_t from = 0;
  for (std::uint32_t i = 0; i < words_ && moves_valid_; ++i) {
    const std::uint32_t old_width = widths_before[i];
    if (before.columns[i].plain != shape_.columns[i].plain) moves_valid_ = false;
    // A code's bits above both widths are zero.
    const std::uint32_t width = std::min(old_width, widths_[i]);
    const Placement& c = shape_.columns[i];
    const std::uint32_t to = c.at * 32 + c.shift;
    if (width != 0) {
      if (!moves_.empty() && moves_.back().from + moves_.back().bits == from &&
          moves_.back().to + moves_.back().bits == to) {
        moves_.back().bits += width;
      } else {
        moves_.push_back(Move{from, to, width});
      }
    }
    from += old_width;
  }
}

void MarkingCodec::settle() {
  if (shape_.identity) {
    dictionaries_.clear();
    dictionaries_.shrink_to_fit();
    widths_.clear();
    return;
  }
  for (std::uint32_t i = 0; i < words_; ++i) {
    if (shape_.columns[i].plain && !dictionaries_[i].values.empty()) dictionaries_[i] = Dictionary{};
  }
}

std::uint64_t MarkingCodec::bytes() const {
  std::uint64_t b = 0;
  for (const Dictionary& d : dictionaries_) b += (d.values.capacity() + d.table.capacity()) * 4;
  return b;
}

}  // namespace vesk::marking
