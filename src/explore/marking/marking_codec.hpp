#pragma once
// The compressed form in which a construction keeps its markings. Each word
// of the dense layout is a column; a column keeps a dictionary of the words
// seen in it, and a stored marking holds, per column, its word's code: the
// index in that dictionary, in as many bits as the dictionary needs. The
// codes lie side by side (a code may cross a word boundary) in as few 32-bit
// words as they take, with unused bits zero, so that two keys are equal
// exactly when their markings are, and a key can be hashed and compared as
// words.
//
// Most nets place a few processes over many places: a column of 32 one-bit
// places then holds only a handful of distinct words, and a marking of
// hundreds of places takes a word or two. A column whose dictionary would
// cost more than its codes save keeps its words as they are ("plain", 32
// bits); a codec whose keys would not be at least two words shorter than
// the dense words keeps every marking as it is (identity).
//
// Codes never change once given: a dictionary that outgrows its column's
// width only moves the codes of the other columns (a new placement); the
// keys stored with the old placement are rewritten by their owner.
#include <cstdint>
#include <span>
#include <vector>

namespace vesk::marking {

class MarkingCodec {
 public:
  // Where each column's code lies in a key: the key word of its first bit,
  // its shift there, the mask of its width, whether it runs on into the next
  // word; a plain column's code is the word itself.
  struct Placement {
    bool plain = false;
    bool crosses = false;
    std::uint32_t at = 0;
    std::uint32_t shift = 0;
    std::uint32_t mask = 0;
  };
  struct Shape {
    bool identity = true;
    std::uint32_t key_words = 0;
    std::vector<Placement> columns;  // empty for the identity
    std::vector<std::uint32_t> column_at;  // per key bit, the column whose code holds it
  };

  // The identity codec of markings of `words` words.
  explicit MarkingCodec(std::uint32_t words = 0) : words_(words) { shape_.key_words = words; }
  // A codec with an empty dictionary per column and every code 0 bits wide.
  static MarkingCodec with_dictionaries(std::uint32_t words);

  bool identity() const { return shape_.identity; }
  std::uint32_t words() const { return words_; }
  std::uint32_t key_words() const { return shape_.key_words; }
  const Shape& shape() const { return shape_; }

  // Word `column` of the marking whose key is key.
  std::uint32_t word(const std::uint32_t* key, std::uint32_t column) const {
    if (shape_.identity) return key[column];
    const Placement& c = shape_.columns[column];
    const std::uint32_t code = extract(key, c);
    return c.plain ? code : dictionaries_[column].values[code];
  }
  void decode(const std::uint32_t* key, std::uint32_t* dense) const { decode(shape_, key, dense); }

  // Calls visit(column) for each column whose codes differ in keys a and b,
  // in column order, while it returns true; false when a visit did. Keys
  // of one marking differ nowhere, and the first column where two keys
  // differ is the first word where their markings do.
  template <class Visit>
  bool for_each_difference(const std::uint32_t* a, const std::uint32_t* b, Visit&& visit) const {
    std::uint32_t carried = 0;  // bits of a column met in the word before
    for (std::uint32_t w = 0; w < shape_.key_words; ++w) {
      std::uint32_t x = (a[w] ^ b[w]) & ~carried;
      carried = 0;
      while (x != 0) {
        const std::uint32_t i = shape_.column_at[w * 32 + static_cast<std::uint32_t>(__builtin_ctz(x))];
        if (!visit(i)) return false;
        const Placement& c = shape_.columns[i];
        if (c.at == w) {
          x &= ~static_cast<std::uint32_t>(std::uint64_t{c.mask} << c.shift);
          if (c.crosses) carried = c.mask >> (32 - c.shift);
        } else {
          x &= ~(c.mask >> (32 - c.shift));
        }
      }
    }
    return true;
  }
  // A key written under an earlier shape of this codec (until settle()).
  void decode(const Shape& shape, const std::uint32_t* key, std::uint32_t* dense) const;

  // Writes the key of the dense words; false when a word is in no
  // dictionary (the marking was then never stored), the key left partly written.
  bool encode_known(const std::uint32_t* dense, std::uint32_t* key) const;
  // The same from a marking that shares most words: the reference's dense
  // words and key.
  bool encode_known(const std::uint32_t* dense, const std::uint32_t* ref_dense, const std::uint32_t* ref_key,
                    std::uint32_t* key) const;
  // The same when dense can differ from ref_dense only in the words
  // `columns`: inline, for the loop that keys every successor.
  bool encode_known(const std::uint32_t* dense, const std::uint32_t* ref_dense, const std::uint32_t* ref_key,
                    std::span<const std::uint32_t> columns, std::uint32_t* key) const {
    return encode_changed(dense, ref_dense, ref_key, columns, key);
  }
  // The key under this shape of a key written under an earlier one (until
  // settle()): codes never change, so no dictionary is searched.
  void rekey(const Shape& shape, const std::uint32_t* old_key, std::uint32_t* key) const;

  // Enters the words of dense that are in no dictionary; false when a code
  // no longer fits its column's width: place() must then come before the
  // next encoding.
  bool add_words(const std::uint32_t* dense);
  // The same for the words where dense differs from ref_dense.
  bool add_words(const std::uint32_t* dense, const std::uint32_t* ref_dense);
  // A new shape for the markings, `states` of them stored: each column as
  // wide as its dictionary needs; a column whose dictionary costs more than
  // its codes save turns plain, and the codec turns into the identity when
  // the keys would save less than two words. Keys of the previous
  // shape can still be decoded until settle() drops what the new one no
  // longer reads.
  void place(std::uint64_t states);
  void settle();

  // Bytes held by the dictionaries.
  std::uint64_t bytes() const;

 private:
  // The table holds word and code side by side, so that a lookup takes
  // one miss where a large dictionary is out of the caches. A column with
  // codes always has a table (of empty cells at first).
  struct Dictionary {
    std::vector<std::uint32_t> values;  // code -> word
    std::vector<std::uint64_t> table;   // open addressing: code << 32 | word, or empty
    std::uint32_t table_bits = 0;       // log2 of the table's size
    std::uint32_t slot_shift = 64;      // 64 - table_bits
    std::size_t last = 0;               // the table's size - 1
  };
  static constexpr std::uint64_t empty_cell = ~std::uint64_t{0};

  static std::uint32_t extract(const std::uint32_t* key, const Placement& c) {
    std::uint64_t v = key[c.at];
    if (c.crosses) v |= std::uint64_t{key[c.at + 1]} << 32;
    return static_cast<std::uint32_t>(v >> c.shift) & c.mask;
  }
  // Which columns cross a word boundary follows no pattern from one call
  // to the next: the second word is written without a branch (for a
  // column that does not cross, the first word again, unchanged).
  static void put(std::uint32_t* key, const Placement& c, std::uint32_t code) {
    const std::uint64_t mask = std::uint64_t{c.mask} << c.shift;
    const std::uint64_t bits = std::uint64_t{code} << c.shift;
    key[c.at] = static_cast<std::uint32_t>((key[c.at] & ~mask) | bits);
    std::uint32_t& next = key[c.at + static_cast<std::uint32_t>(c.crosses)];
    next = static_cast<std::uint32_t>((next & ~(mask >> 32)) | (bits >> 32));
  }
  // A run of key bits that a new shape moves.
  struct Move {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t bits;
  };
  static std::uint32_t words_for(std::uint64_t bits);
  void plan_moves(const Shape& before, const std::vector<std::uint32_t>& widths_before);
  static void copy_bits(const std::uint32_t* from, std::uint32_t from_words, const Move& m, std::uint32_t* to);
  static constexpr std::uint32_t no_code = 0xffffffffu;
  // The code of w in column i, or no_code; for a plain column, w itself
  // (which may be no_code's bits: a plain column holds every word).
  std::uint32_t code_of(std::uint32_t i, std::uint32_t w) const {
    return shape_.columns[i].plain ? w : lookup(dictionaries_[i], w);
  }
  // The code of w in a column with codes, or no_code.
  // Whether a word sits in its home cell or further on follows no
  // pattern either, but in a table at most half full nearly every word is
  // in one of the first two: both are read, and the one that holds the
  // word taken without a branch. (An empty cell passes for the word of
  // 32 ones with no_code, which is then the right answer: the word is in
  // no cell after an empty one.)
  static std::uint32_t lookup(const Dictionary& d, std::uint32_t w) {
    const std::uint64_t* cells = d.table.data();
    const std::size_t last = d.last;
    const std::size_t at = slot_of(d, w);
    const std::uint64_t home = cells[at];
    const std::uint64_t next = cells[(at + 1) & last];
    const std::uint64_t first = static_cast<std::uint32_t>(home) == w ? home : next;
    if (static_cast<std::uint32_t>(first) == w) return static_cast<std::uint32_t>(first >> 32);
    if (home == empty_cell || next == empty_cell) return no_code;
    for (std::size_t i = (at + 2) & last;; i = (i + 1) & last) {
      const std::uint64_t cell = cells[i];
      if (cell == empty_cell) return no_code;
      if (static_cast<std::uint32_t>(cell) == w) return static_cast<std::uint32_t>(cell >> 32);
    }
  }
  // The columns 0 to n - 1, for the loop of encode_changed (a counting
  // range that every compiler's standard library takes).
  struct Columns {
    struct iterator {
      std::uint32_t i;
      std::uint32_t operator*() const { return i; }
      iterator& operator++() { return ++i, *this; }
      bool operator!=(const iterator& o) const { return i != o.i; }
    };
    std::uint32_t n;
    iterator begin() const { return {0}; }
    iterator end() const { return {n}; }
  };
  // The key of dense from ref_key, looking up the words of `columns`
  // (ascending) where dense differs from ref_dense.
  template <class Columns>
  bool encode_changed(const std::uint32_t* dense, const std::uint32_t* ref_dense, const std::uint32_t* ref_key,
                      const Columns& columns, std::uint32_t* key) const {
    if (shape_.identity) {
      for (std::uint32_t i = 0; i < words_; ++i) key[i] = dense[i];
      return true;
    }
    const std::uint32_t n = shape_.key_words;
    for (std::uint32_t k = 0; k < n; ++k) key[k] = ref_key[k];
    const Placement* placements = shape_.columns.data();
    const Dictionary* dictionaries = dictionaries_.data();
    for (const std::uint32_t i : columns) {
      const std::uint32_t w = dense[i];
      if (w == ref_dense[i]) continue;
      const Placement& c = placements[i];
      std::uint32_t code = w;
      if (!c.plain) {
        code = lookup(dictionaries[i], w);
        if (code == no_code) return false;
      }
      put(key, c, code);
    }
    return true;
  }
  static void enter(Dictionary& d, std::uint32_t w);
  // An empty table of 2^bits cells.
  static void size_table(Dictionary& d, std::uint32_t bits);
  static std::size_t slot_of(const Dictionary& d, std::uint32_t w) {
    return static_cast<std::size_t>((std::uint64_t{w} * 0x9e3779b97f4a7c15ull) >> d.slot_shift);
  }

  std::uint32_t words_ = 0;
  Shape shape_;
  std::vector<Dictionary> dictionaries_;  // per column; empty for a plain one once settled
  std::vector<std::uint32_t> widths_;     // per column, plain ones 32
  mutable std::vector<std::uint32_t> scratch_;  // one dense marking
  // How rekey() moves the keys of the shape before the last place().
  std::vector<Move> moves_;
  bool moves_valid_ = false;
};

}  // namespace vesk::marking
