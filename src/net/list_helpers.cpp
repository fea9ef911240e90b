/*
 * Turns indices into names and computes single elements of strings, relation rows and int32
 * tables, then combines ascending integer lists. The rule objects hold views of the caller's
 * tables and are called with one index at a time, so those tables must outlive them. Nearly all
 * lookups go through one checked accessor that raises an internal error naming the rule. The list
 * functions instead walk both inputs once, relying on their ascending order.
 */
#include "net/list_helpers.hpp"

#include <cstring>
#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"

namespace vesk {

namespace {

[[noreturn]] void impossible_index(const char* where) {
  throw InternalError(std::string("index out of range in ") + where + ", please report it");
}

// Returns a reference into the viewed storage, not a copy, so it stays valid only as long as that
// storage does.
template <class T>
const T& element(std::span<const T> array, std::size_t i, const char* where) {
  if (i >= array.size()) impossible_index(where);
  return array[i];
}

// Observables exist only with a data module, so without one any index that reaches here is already
// out of range.
const std::string& observable_name(const Net& net, std::size_t j, const char* where) {
  if (!net.data_module) impossible_index(where);
  return element(std::span<const std::string>(net.data_module->observable_names), j, where);
}

// Shared by both public overloads, which differ only in where the written name comes from. Output
// follows the order of the entries, and names are unquoted here, so a malformed one ends the whole
// call.
template <class DisplayName>
std::vector<CountedName> map_pairs(std::span<const CountedIndex> entries, const DisplayName& display_name,
                                   std::int32_t level) {
  std::vector<CountedName> out;
  out.reserve(entries.size());
  for (const CountedIndex& entry : entries) {
    std::string text = unquote_name(display_name(entry.index));
    if (level < 2) {
      out.push_back(CountedName{1, std::move(text)});
    } else if (level == 2 || entry.count <= 1) {
      // Above level 2 this also takes counts that cannot be counted down: omega (-1) stays a
      // single entry with count -1.
      out.push_back(CountedName{entry.count, std::move(text)});
    } else {
      // A count of 3 gives entries 3, 2, 1. The text is copied, not moved, because each round
      // needs it again.
      for (std::int32_t c = entry.count; c >= 1; --c) out.push_back(CountedName{c, text});
    }
  }
  return out;
}

}  // namespace

const std::string& TransitionDisplayName::operator()(std::int32_t i) const {
  // A negative index becomes a huge unsigned value here and so fails the range check.
  const auto at = static_cast<std::size_t>(i);
  if (labels) {
    return element(std::span<const std::string>(net.transition_labels.strings), at,
                   "transition_display_name");
  }
  return element(std::span<const std::string>(net.transition_names), at, "transition_display_name");
}

const std::string& PlaceDisplayName::operator()(std::int32_t i) const {
  const auto at = static_cast<std::size_t>(i);
  const std::vector<std::string>& own = labels ? net.place_labels.strings : net.place_names;
  if (at < own.size()) return own[at];
  // With 5 places, index 7 names observable 2.
  return observable_name(net, at - own.size(), "place_display_name");
}

std::vector<CountedName> map_index_pairs_to_names(std::span<const CountedIndex> entries,
                                                  const TransitionDisplayName& display_name,
                                                  std::int32_t level) {
  return map_pairs(entries, display_name, level);
}

std::vector<CountedName> map_index_pairs_to_names(std::span<const CountedIndex> entries,
                                                  const PlaceDisplayName& display_name, std::int32_t level) {
  return map_pairs(entries, display_name, level);
}

std::string UnquotedNameAt::operator()(std::size_t i) const {
  return unquote_name(element(names, i, "unquoted_name_at"));
}

std::string CStringAt::operator()(std::size_t i) const {
  // The order matters: the table pointer and the index are tested before the entry is read.
  if (strings == nullptr || i >= count || strings[i] == nullptr) {
    err << "bad string table in data module" << '\n';
    // Bye carries no text, so the message has to be out before it is raised.
    err.flush();
    throw Bye{};
  }
  return std::string(strings[i], std::strlen(strings[i]));
}

RelationRow BooleanRowAt::operator()(std::size_t i) const {
  const std::vector<std::uint8_t>& row = element(rows, i, "boolean_row_at");
  // A longer row is accepted and its entries past n are ignored.
  if (row.size() < n) impossible_index("boolean_row_at");
  RelationRow out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = row[k] != 0 ? 1 : 0;
  return out;
}

std::int32_t CopyRule::operator()(std::size_t i) const { return element(a, i, "copy rule"); }

std::int32_t LabelIndexRule::operator()(std::size_t i) const {
  return element(labels, i, "label index rule") == "{}" ? -1 : static_cast<std::int32_t>(i);
}

std::int32_t NamePositionRule::operator()(std::size_t i) const {
  const std::string& wanted = element(b, i, "name position rule");
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (a[j] == wanted) return static_cast<std::int32_t>(j);
  }
  // Reached only when the name is absent; with duplicates in a, the loop has already returned the
  // lowest position.
  return fallback;
}

std::int32_t PositionRule::operator()(std::size_t i) const {
  const std::int32_t wanted = element(b, i, "position rule");
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (a[j] == wanted) return static_cast<std::int32_t>(j);
  }
  impossible_index("position rule");
}

// With m = 2 and q = 5, index 1 reads y[1], index 4 reads x[2] and index 6 reads r[1]. So y needs
// at least m elements and x at least q - m.
std::int32_t ConcatenationRule::operator()(std::size_t i) const {
  if (i < m) return element(y, i, "concatenation rule");
  if (i < q) return element(x, i - m, "concatenation rule");
  return element(r, i - q, "concatenation rule");
}

std::int32_t OptionalSelectionRule::operator()(std::size_t i) const {
  const std::optional<std::int32_t>& k = element(v, i, "optional selection rule");
  if (!k) return 0;
  return element(a, static_cast<std::size_t>(*k), "optional selection rule");
}

std::int32_t ClockBoundRule::operator()(std::size_t i) const {
  std::size_t j = i;
  if (v) {
    const std::optional<std::int32_t>& k = element(*v, i, "clock bound rule");
    // An empty selection gives 0 without looking at the transition or its interval.
    if (!k) return 0;
    j = static_cast<std::size_t>(*k);
  }
  // The same j selects both the transition and the base value, so t and a must be parallel arrays.
  const auto transition = static_cast<std::size_t>(element(t, j, "clock bound rule"));
  const TimeInterval& interval =
      element(std::span<const TimeInterval>(net.intervals), transition, "clock bound rule");
  const std::int64_t base = element(a, j, "clock bound rule");
  const std::int64_t value = v ? base + c : base - c;
  const auto narrowed = static_cast<std::int32_t>(value);
  // Only an interval without upper bound is capped: with closed lower value 4, a value of 7
  // becomes 4 and 3 stays 3.
  if (interval.upper) return narrowed;
  const std::int32_t lo = closed_bound_value(interval.lower);
  return lo < narrowed ? lo : narrowed;
}

// ---------------------------------------------------------------------------

void subtract_sorted_int_lists(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                               std::vector<std::int32_t>& out) {
  out.clear();
  std::size_t i = 0;
  for (const std::int32_t x : b) {
    // Each element of a cancels one occurrence in b: removing {2, 5} from {1, 2, 2, 5} leaves {1,
    // 2}.
    if (i < a.size() && x >= a[i]) {
      ++i;
    } else {
      out.push_back(x);
    }
  }
}

void merge_sorted_int_lists(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                            std::vector<std::int32_t>& out) {
  out.clear();
  out.reserve(a.size() + b.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) out.push_back(a[i] < b[j] ? a[i++] : b[j++]);
  // At most one of the two tails is non-empty, and its values are no smaller than those already
  // written.
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

void positions_of_sorted_sublist(std::int32_t k, std::span<const std::int32_t> a,
                                 std::span<const std::int32_t> b, std::vector<std::int32_t>& out) {
  out.clear();
  // j never moves back, because a is ascending too, so the whole search is one pass over b.
  std::size_t j = 0;
  for (const std::int32_t x : a) {
    while (j < b.size() && b[j] < x) ++j;
    if (j == b.size()) {
      throw InternalError("list element missing from its enclosing list, please report it");
    }
    out.push_back(k + static_cast<std::int32_t>(j));
    // Stepping past the match gives a repeated value the next position: with k = 3, {2, 2} in {1,
    // 2, 2} yields {4, 5}.
    ++j;
  }
}

}  // namespace vesk
