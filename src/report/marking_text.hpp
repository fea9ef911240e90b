#pragma once
// The one notation of markings and transition multisets in every listing:
// names separated by single blanks, a name followed by "*" and its count when
// the count is above 1, or by "*w" when it is unbounded.
#include <cstdint>
#include <span>
#include <vector>

#include "modules/data_module.hpp"
#include "net/marking.hpp"
#include "report/text_buffer.hpp"

namespace vesk {
struct Net;
}

namespace vesk::report {

enum class NameTableKind : std::uint8_t {
  transition_names = 0,
  place_names = 1,
  place_labels = 2,
  transition_labels = 3,
};

// A counted index: a place, a transition or a label position; a negative
// count is omega. The count is wider than a place's: the places that share
// a label add up, and a coverability graph's properties count from one,
// past any 32-bit count.
struct IndexEntry {
  std::int64_t count;
  std::int32_t index;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};
using IndexMultiset = std::vector<IndexEntry>;

// Inserts (count, index) keeping `list` ordered by index; an index already
// present gets the sum of both counts, or omega when either is omega.
void add_to_sparse_list(IndexMultiset& list, IndexEntry entry);

void print_marking(const Net& net, TextBuffer& out, NameTableKind kind, std::span<const IndexEntry> entries);

// The marking with place names, or with place labels (summed per label, in
// label-table order, unlabelled places left out) when `label_places` is set.
void print_state_marking(const Net& net, bool label_places, TextBuffer& out, SparseMarkingView marking);

// The data part of a data state's text: " {", the module's text of the
// word, "}".
void print_state_data(const Net& net, TextBuffer& out, DataWord word);

// A state's marking and, for a net with a data module, its data part.
void print_marking_and_data(const Net& net, bool label_places, TextBuffer& out, SparseMarkingView marking,
                            DataWord word);

}  // namespace vesk::report
