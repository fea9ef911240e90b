#pragma once
// Helpers that turn indices into texts (properties, labels, name tables),
// build int32 tables element by element, and combine ascending lists of
// transitions.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "net/net.hpp"

namespace vesk {

// ---------------------------------------------------------------------------
// Counted names

// (count, index): the count first; -1 is omega.
struct CountedIndex {
  std::int32_t count = 0;
  std::int32_t index = 0;
};

// (count, plain name).
struct CountedName {
  std::int32_t count = 0;
  std::string text;
  friend bool operator==(const CountedName&, const CountedName&) = default;
};

// Written names of transitions: their quoted names, or with labels set the
// label texts of the transition label table (the index is then a label number).
struct TransitionDisplayName {
  const Net& net;
  bool labels = false;
  const std::string& operator()(std::int32_t i) const;
};

// Written names of places (or of the place label texts when labels is set);
// indices from the place (or label) count on name the data module's
// observables.
struct PlaceDisplayName {
  const Net& net;
  bool labels = false;
  const std::string& operator()(std::int32_t i) const;
};

// Level below 2: each entry once with count 1. Level 2: each entry once with
// its count. Above 2: an entry of count c > 1 as c entries counting down to 1.
std::vector<CountedName> map_index_pairs_to_names(std::span<const CountedIndex> entries,
                                                  const TransitionDisplayName& display_name,
                                                  std::int32_t level);
std::vector<CountedName> map_index_pairs_to_names(std::span<const CountedIndex> entries,
                                                  const PlaceDisplayName& display_name, std::int32_t level);

// ---------------------------------------------------------------------------
// String tables

// An array of n elements, element i being element_at(i), computed in
// ascending order; element_at is not called when n is 0.
template <class ElementAt>
auto tabulate_string_array(ElementAt&& element_at, std::size_t n)
    -> std::vector<std::decay_t<decltype(element_at(std::size_t{0}))>> {
  std::vector<std::decay_t<decltype(element_at(std::size_t{0}))>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(element_at(i));
  return out;
}

struct EmptyTextAt {
  std::string operator()(std::size_t) const { return {}; }
};

// unquote_name of names[i] (FrVesk passes through).
struct UnquotedNameAt {
  std::span<const std::string> names;
  std::string operator()(std::size_t i) const;
};

// A copy of the C string at entry i of a table that a data module handed
// over. A null entry (or index past count) is a bad table: the message
// "bad string table in data module" goes to err, which is flushed, and Bye
// is raised.
struct CStringAt {
  const char* const* strings;
  std::size_t count;
  std::ostream& err;
  std::string operator()(std::size_t i) const;
};

// Row i of a byte matrix, its first n entries normalised to 0 and 1. A row
// shorter than n is an internal error.
struct BooleanRowAt {
  std::span<const std::vector<std::uint8_t>> rows;
  std::size_t n;
  RelationRow operator()(std::size_t i) const;
};

// ---------------------------------------------------------------------------
// int32 tables

// An array of n elements, element i being rule(i), computed in ascending order.
template <class Rule>
std::vector<std::int32_t> tabulate_array(std::size_t n, Rule&& rule) {
  std::vector<std::int32_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(rule(i));
  return out;
}

struct ZeroRule {
  std::int32_t operator()(std::size_t) const { return 0; }
};

struct CopyRule {
  std::span<const std::int32_t> a;
  std::int32_t operator()(std::size_t i) const;
};

// -1 when labels[i] is "{}", else i.
struct LabelIndexRule {
  std::span<const std::string> labels;
  std::int32_t operator()(std::size_t i) const;
};

// The first j with a[j] equal to b[i], else fallback.
struct NamePositionRule {
  std::int32_t fallback;
  std::span<const std::string> a;
  std::span<const std::string> b;
  std::int32_t operator()(std::size_t i) const;
};

// The first j with a[j] == b[i]; an absent value is an internal error.
struct PositionRule {
  std::span<const std::int32_t> a;
  std::span<const std::int32_t> b;
  std::int32_t operator()(std::size_t i) const;
};

// y[i] below m, x[i - m] from m below q, r[i - q] from q on; an index past
// the end of r is an internal error.
struct ConcatenationRule {
  std::size_t m;
  std::size_t q;
  std::span<const std::int32_t> y;
  std::span<const std::int32_t> x;
  std::span<const std::int32_t> r;
  std::int32_t operator()(std::size_t i) const;
};

// a[k] when v[i] holds k, else 0.
struct OptionalSelectionRule {
  std::span<const std::int32_t> a;
  std::span<const std::optional<std::int32_t>> v;
  std::int32_t operator()(std::size_t i) const;
};

// The clock bound of the essential-state constructions: with v, j = *v[i]
// (0 when v[i] is empty) and value a[j] + c; without v, j = i and value
// a[j] - c. The value when the static interval of transition t[j] is
// bounded, else the smaller of its closed lower value and the value.
struct ClockBoundRule {
  std::int32_t c;
  std::span<const std::int32_t> a;
  const Net& net;
  std::span<const std::int32_t> t;
  std::optional<std::span<const std::optional<std::int32_t>>> v;
  std::int32_t operator()(std::size_t i) const;
};

// ---------------------------------------------------------------------------
// Ascending int32 lists (transition lists; repetitions allowed)
//
// Each writes into `out`, which is cleared first and must not alias an input.

// b without the elements of a, in b's order. Pre: a is contained in b as a
// multiset.
void subtract_sorted_int_lists(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                               std::vector<std::int32_t>& out);

// The ascending merge of a and b, repetitions kept; of two equal values the
// one of b comes first.
void merge_sorted_int_lists(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                            std::vector<std::int32_t>& out);

// For each element of a, in order, its position in b counted from k (the
// first element of b has position k), each element of b matched once. An
// element of a missing from b is an internal error.
void positions_of_sorted_sublist(std::int32_t k, std::span<const std::int32_t> a,
                                 std::span<const std::int32_t> b, std::vector<std::int32_t>& out);

}  // namespace vesk
