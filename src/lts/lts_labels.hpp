#pragma once
// The text of LTS labels: the names that labels and .mec properties carry,
// the items an encoding (-sp, -tp) makes of a counted-index list, and the
// label built from a list of items. Shared by the .aut, .bcg and .mec
// writers.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/marking_text.hpp"

namespace vesk {
struct Net;
}

namespace vesk::lts {

using report::IndexEntry;
using report::IndexMultiset;

// One (count, name) item of a label.
struct LabelItem {
  std::int64_t count;
  std::string_view name;
};

// The plain (unquoted) names of the columns of state and edge properties:
// the places, or under -ls the place labels, then the observables of a data
// module; the transitions, or under -lt the transition labels.
class LtsNames {
 public:
  LtsNames(const Net& net, bool label_places, bool label_transitions);

  std::size_t state_columns() const { return state_.size(); }
  std::size_t edge_columns() const { return edge_.size(); }
  std::span<const std::string> state_names() const { return state_; }
  // InternalError for a column outside the table.
  std::string_view state_name(std::int32_t column) const;
  std::string_view edge_name(std::int32_t column) const;

 private:
  std::vector<std::string> state_;
  std::vector<std::string> edge_;
};

enum class NameSide : std::uint8_t { state, edge };

// Appends the items that property encoding `code` (1 to 3) makes of
// `pairs`: per (count, column) with name m, code 1 gives (1, m), code 2
// (count, m), code 3 (count, m), (count - 1, m), ..., (1, m).
void append_label_items(std::span<const IndexEntry> pairs, std::int32_t code, const LtsNames& names,
                        NameSide side, std::vector<LabelItem>& out);

// The label of a list of items: "i" without items; with the empty prefix and
// one item of count 1 its name alone ("i" for an empty name); otherwise each
// item as the prefix, the back-quoted name ("i" when empty) and "*" with the
// count unless it is 1, joined by single blanks. Appended to `out`. A name
// holding a double quote, a back-quote or a control character raises
// LtsWriteError "illegal name: " and the name.
void append_transition_label(std::span<const LabelItem> items, std::string_view prefix, std::string& out);

// The name check of append_transition_label alone.
void check_label_name(std::string_view name);

// The labels of edges that each carry one transition depend only on the
// edge's column and on whether the source state has a property loop (then
// with the prefix): each text is built once, on first use, so that a name
// the format refuses fails where it is first written.
class EdgeLabelTexts {
 public:
  // `code` is the resolved -tp encoding (0: every edge is "i").
  EdgeLabelTexts(const LtsNames& names, std::int32_t code, std::string_view prefix);
  // `column` -1 is the empty multiset.
  const std::string& text(std::int32_t column, bool prefixed) {
    if (code_ <= 0 || column < 0) return internal_;
    const std::size_t at = 2 * static_cast<std::size_t>(column) + (prefixed ? 1 : 0);
    if (at < built_.size() && built_[at]) return texts_[at];
    return build(column, prefixed);
  }

 private:
  const std::string& build(std::int32_t column, bool prefixed);

  const LtsNames* names_;
  std::int32_t code_;
  std::string prefix_;
  std::string internal_ = "i";
  std::vector<std::string> texts_;
  std::vector<std::uint8_t> built_;
};

}  // namespace vesk::lts
