#pragma once
// The .ktz records: the items (a set of (value, column) pairs written in
// full, or a reference to a set written earlier), the six record formats
// and the numbering of sets.
//
// An item under the flags of its section: a reference k is zigzag(k), even;
// a set of m pairs is varint(2m + 1), odd, then per pair varint(column + 1)
// when the value is the section's default (2 under `offset_values`, else 1),
// otherwise 0x00, the value (zigzag under `signed_values`, else varint) and
// varint(column + 1).
//
// A record: (format 3: zigzag of the state's number minus the running value)
// the state items, varint(number of edges), then per edge its label item and
// its target field. The edges arrive in ascending target order and each
// format writes them as follows (t the targets, K the running value that the
// records of one file share, starting at 0):
//   0  ascending, zigzag(t)
//   1  K += 1 first; the edges with t <= K descending, then the others
//      ascending; each run's first target as zigzag(t - K), the others as
//      zigzag of the difference to the previous edge of the run
//   2  descending; in ascending order each edge gets v = 0 when t = K + 1
//      (then K += 1), else v = K + 1 - t; written zigzag(v) for the first
//      and zigzag of v minus the previous written v for the others
//   3  the state-number prefix, then format 2
//   4  ascending, varint of the gap to the previous target (the first's from 0)
//   5  descending, the gaps of format 4 written last first
#include <cstdint>
#include <span>
#include <vector>

#include "lts/ktz_bytes.hpp"
#include "report/marking_text.hpp"

namespace vesk::lts {

using report::IndexEntry;

struct KtzSectionFlags {
  bool offset_values = false;  // the values count from one (coverability markings)
  bool signed_values = false;  // values may be negative (observables of a data module)
};

struct KtzItem {
  std::int64_t reference = -1;        // >= 0: the set of that number, written earlier
  std::span<const IndexEntry> pairs;  // the set written in full when reference < 0
};

// Values are 32-bit in the format, while a label's places or a
// coverability graph's offset can add up past that: such a value raises
// LtsWriteError "ktz write error: value V does not fit in 32 bits".
std::int32_t ktz_value(std::int64_t value);

void write_ktz_set(KtzBytes& out, std::span<const IndexEntry> pairs, KtzSectionFlags flags);
inline void write_ktz_item(KtzBytes& out, const KtzItem& item, KtzSectionFlags flags) {
  if (item.reference >= 0) {
    out.zigzag(item.reference);
  } else {
    write_ktz_set(out, item.pairs, flags);
  }
}

struct KtzEdge {
  std::int64_t target;
  KtzItem label;
};

class KtzRecordEncoder {
 public:
  // A format outside 0 to 5 is refused by write().
  explicit KtzRecordEncoder(std::int32_t format) : format_(format) {}

  // Appends the record of one state. `edges` are in ascending target order;
  // their labels are written when `edge_labels` is set. Raises LtsWriteError
  // "ktz write error: unknown format, please report it" before writing
  // anything for a format outside 0 to 5.
  void write(KtzBytes& out, std::int64_t state_number, std::span<const KtzItem> state_items,
             std::span<const KtzSectionFlags> state_flags, std::span<const KtzEdge> edges, bool edge_labels);

  std::int64_t running_value() const { return running_; }

 private:
  void edge(KtzBytes& out, const KtzEdge& e, bool edge_labels);

  std::int32_t format_;
  std::int64_t running_ = 0;
  std::vector<std::int64_t> values_;
};

// The numbering of sets of pairs (markings, labels): a set met for the
// first time takes the next number, from 0. The sets are kept in the
// format's 32-bit values, half the size of the wider pairs: a value that
// does not fit is refused as ktz_value refuses it.
class KtzSetTable {
 public:
  // The set's number; `added` is set when the set is new.
  std::uint32_t number(std::span<const IndexEntry> key, bool& added);
  std::uint32_t size() const { return count_; }

 private:
  struct Pair {
    std::int32_t value;
    std::int32_t column;
    friend bool operator==(const Pair&, const Pair&) = default;
  };
  static std::uint64_t hash(std::span<const Pair> key);
  std::span<const Pair> key_of(std::uint32_t id) const {
    return {keys_.data() + starts_[id], keys_.data() + starts_[id + 1]};
  }
  void grow();

  std::uint32_t count_ = 0;
  std::vector<Pair> key_;  // the key being numbered
  std::vector<Pair> keys_;
  std::vector<std::uint64_t> starts_{0};
  std::vector<std::uint32_t> slots_;  // id + 1, 0 for an empty slot
};

// Labels numbered by their column, for edges that carry one transition:
// each column takes the next number when its label is first written.
class KtzLabelCache {
 public:
  explicit KtzLabelCache(std::size_t columns) : numbers_(columns, -1) {}
  // The item of the label set {(1, column)}, or of the empty set (column
  // -1), which is the number of columns and never written.
  KtzItem item(std::int32_t column, std::span<const IndexEntry> pairs) {
    if (column < 0) return KtzItem{static_cast<std::int64_t>(numbers_.size()), {}};
    const auto c = static_cast<std::size_t>(column);
    if (c >= numbers_.size()) beyond_columns();
    if (numbers_[c] >= 0) return KtzItem{numbers_[c], {}};
    numbers_[c] = next_++;
    return KtzItem{-1, pairs};
  }

 private:
  [[noreturn]] static void beyond_columns();

  std::vector<std::int64_t> numbers_;
  std::int64_t next_ = 0;
};

}  // namespace vesk::lts
