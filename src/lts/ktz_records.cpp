/*
 * Encodes states and edges as .ktz records and gives equal sets of pairs the same number. A record
 * is its state items, the edge count, then the edges in the order and arithmetic of the format.
 * Formats 1 to 3 measure targets from a running value that carries over between records, so one
 * encoder must take the states in the order in which they are read back. The set table keeps its
 * keys end to end in one vector, found through open addressing.
 */
#include "lts/ktz_records.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "lts/lts_error.hpp"
#include "net/failures.hpp"

namespace vesk::lts {

std::int32_t ktz_value(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw LtsWriteError{"ktz write error: value " + std::to_string(value) + " does not fit in 32 bits"};
  }
  return static_cast<std::int32_t>(value);
}

void write_ktz_set(KtzBytes& out, std::span<const IndexEntry> pairs, KtzSectionFlags flags) {
  out.varint(2 * static_cast<std::uint64_t>(pairs.size()) + 1);
  const std::int32_t implicit = flags.offset_values ? 2 : 1;
  for (const IndexEntry& pair : pairs) {
    const std::int32_t value = ktz_value(pair.count);
    // The column goes out plus one, which leaves a leading 0x00 free to announce an explicit
    // value. With default flags the pairs (1, 4) and (3, 6) give 0x05, then 0x00 0x03 0x07.
    if (value != implicit) {
      out.byte(0);
      if (flags.signed_values) {
        out.zigzag(value);
      } else {
        out.count(value);
      }
    }
    out.count(static_cast<std::int64_t>(pair.index) + 1);
  }
}

void KtzRecordEncoder::edge(KtzBytes& out, const KtzEdge& e, bool edge_labels) {
  if (edge_labels) write_ktz_item(out, e.label, {});
}

void KtzRecordEncoder::write(KtzBytes& out, std::int64_t state_number, std::span<const KtzItem> state_items,
                             std::span<const KtzSectionFlags> state_flags, std::span<const KtzEdge> edges,
                             bool edge_labels) {
  if (format_ < 0 || format_ > 5) throw LtsWriteError{"ktz write error: unknown format, please report it"};
  if (state_items.size() > state_flags.size())
    throw InternalError("a .ktz item without its section, please report it");
  // Must precede the switch, which moves running_: the prefix is relative to the value the
  // previous record left.
  if (format_ == 3) out.zigzag(state_number - running_);
  for (std::size_t k = 0; k < state_items.size(); ++k) write_ktz_item(out, state_items[k], state_flags[k]);
  const std::size_t n = edges.size();
  out.varint(n);
  switch (format_) {
    case 0:
      for (const KtzEdge& e : edges) {
        edge(out, e, edge_labels);
        out.zigzag(e.target);
      }
      break;
    case 1: {
      const std::int64_t k = ++running_;
      // With k = 5 and targets 2, 4, 5, 8, 9, split is 3: the first run writes the differences 0,
      // -1, -2 and the second 3, 1.
      std::size_t split = 0;
      while (split < n && edges[split].target <= k) ++split;
      std::int64_t previous = k;
      for (std::size_t i = split; i-- > 0;) {
        edge(out, edges[i], edge_labels);
        out.zigzag(edges[i].target - previous);
        previous = edges[i].target;
      }
      previous = k;
      for (std::size_t i = split; i < n; ++i) {
        edge(out, edges[i], edge_labels);
        out.zigzag(edges[i].target - previous);
        previous = edges[i].target;
      }
      break;
    }
    case 2:
    case 3: {
      // Two passes, because an edge to running_ + 1 shifts the base for the edges after it, while
      // the output starts from the last edge. From running_ = 4, targets 3, 5, 6 get the values 2,
      // 0, 0, written as 0, 0, 2.
      values_.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if (edges[i].target == running_ + 1) {
          values_[i] = 0;
          ++running_;
        } else {
          values_[i] = running_ + 1 - edges[i].target;
        }
      }
      for (std::size_t i = n; i-- > 0;) {
        edge(out, edges[i], edge_labels);
        out.zigzag(i + 1 == n ? values_[i] : values_[i] - values_[i + 1]);
      }
      break;
    }
    case 4: {
      std::int64_t previous = 0;
      for (const KtzEdge& e : edges) {
        edge(out, e, edge_labels);
        // Equal targets give a gap of 0; a target out of order makes it negative and count()
        // throws.
        out.count(e.target - previous);
        previous = e.target;
      }
      break;
    }
    case 5:
      for (std::size_t i = n; i-- > 0;) {
        edge(out, edges[i], edge_labels);
        out.count(edges[i].target - (i == 0 ? 0 : edges[i - 1].target));
      }
      break;
  }
}

std::uint64_t KtzSetTable::hash(std::span<const Pair> key) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ key.size();
  for (const Pair& e : key) {
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.column)) << 32) |
         static_cast<std::uint32_t>(e.value);
    h *= 0xff51afd7ed558ccdull;
    // Slots are picked by the low bits, so the high ones are folded into them.
    h ^= h >> 33;
  }
  return h;
}

void KtzSetTable::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t id = 0; id < count_; ++id) {
    std::size_t at = hash(key_of(id)) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = id + 1;
  }
  slots_.swap(slots);
}

std::uint32_t KtzSetTable::number(std::span<const IndexEntry> entries, bool& added) {
  key_.clear();
  for (const IndexEntry& e : entries) key_.push_back({ktz_value(e.count), e.index});
  const std::span<const Pair> key = key_;
  // Keeps half of the slots empty, so that the probe below ends: 1024 slots take 512 sets before
  // doubling. It must run before the mask is taken, as the first call finds no slots at all.
  if (2 * (static_cast<std::size_t>(count_) + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash(key) & mask;
  while (slots_[at] != 0) {
    const std::uint32_t id = slots_[at] - 1;
    const std::span<const Pair> stored = key_of(id);
    if (stored.size() == key.size() && std::equal(stored.begin(), stored.end(), key.begin())) {
      added = false;
      return id;
    }
    at = (at + 1) & mask;
  }
  keys_.insert(keys_.end(), key.begin(), key.end());
  starts_.push_back(keys_.size());
  slots_[at] = count_ + 1;
  added = true;
  return count_++;
}

void KtzLabelCache::beyond_columns() {
  throw InternalError("a .ktz label beyond the transitions, please report it");
}

}  // namespace vesk::lts
