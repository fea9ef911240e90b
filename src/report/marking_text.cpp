/*
 * Renders markings and counted index lists as names with multiplicities. A marking printed by
 * place goes straight from its cells to the output. Printed by label, it is first gathered into a
 * list ordered by label index, because several places may share a label, and that list goes
 * through the general printer. Data words are appended in braces.
 */
#include "report/marking_text.hpp"

#include <algorithm>

#include "report/net_view.hpp"

namespace vesk::report {

namespace {

std::string_view entry_name(const Net& net, NameTableKind kind, std::int32_t index) {
  const auto i = static_cast<std::size_t>(index);
  switch (kind) {
    case NameTableKind::transition_names: return transition_name(net, i);
    case NameTableKind::place_names:
      // Past the places come the observables of a net's data module.
      if (i >= place_count(net) && net.data_module) {
        // With 5 places, index 7 names observable 2.
        return net.data_module->observable_names[i - place_count(net)];
      }
      return place_name(net, i);
    case NameTableKind::place_labels: return place_label_text(net, i);
    case NameTableKind::transition_labels: return transition_label_text(net, i);
  }
  return {};
}

void put_multiplicity(TextBuffer& out, std::int64_t count) {
  // Omega is any negative count, so it is tested first. Counts of 0 and 1 both leave the bare
  // name.
  if (count < 0) {
    out.put("*w");
  } else if (count > 1) {
    out.put('*').put_int(count);
  }
}

}  // namespace

void add_to_sparse_list(IndexMultiset& list, IndexEntry entry) {
  // The binary search relies on the list being ordered by index already, which holds if it is
  // filled only through this function.
  auto at = std::lower_bound(list.begin(), list.end(), entry.index,
                             [](const IndexEntry& e, std::int32_t i) { return e.index < i; });
  if (at != list.end() && at->index == entry.index) {
    // Omega must absorb the other count: adding -1 and 3 plainly would give a finite 2.
    at->count = (at->count < 0 || entry.count < 0) ? -1 : at->count + entry.count;
  } else {
    list.insert(at, entry);
  }
}

void print_marking(const Net& net, TextBuffer& out, NameTableKind kind, std::span<const IndexEntry> entries) {
  bool first = true;
  for (const IndexEntry& e : entries) {
    if (!first) out.put(' ');
    first = false;
    out.put(entry_name(net, kind, e.index));
    put_multiplicity(out, e.count);
  }
}

void print_state_marking(const Net& net, bool label_places, TextBuffer& out, SparseMarkingView marking) {
  if (!label_places) {
    bool first = true;
    for (const MarkingCell& c : marking) {
      if (!first) out.put(' ');
      first = false;
      out.put(place_name(net, static_cast<std::size_t>(c.place)));
      put_multiplicity(out, c.count);
    }
    return;
  }
  IndexMultiset labels;
  for (const MarkingCell& c : marking) {
    const std::int32_t label = place_label_of(net, static_cast<std::size_t>(c.place));
    // Two places with the same label and counts 1 and 2 print as one label followed by "*3". A
    // negative label means the place has none.
    if (label >= 0) add_to_sparse_list(labels, {c.count, label});
  }
  print_marking(net, out, NameTableKind::place_labels, labels);
}

void print_state_data(const Net& net, TextBuffer& out, DataWord word) {
  // The data module is dereferenced unchecked, so callers must test for it first.
  out.put(" {").put(net.data_module->state_text.text(word)).put('}');
}

void print_marking_and_data(const Net& net, bool label_places, TextBuffer& out, SparseMarkingView marking,
                            DataWord word) {
  print_state_marking(net, label_places, out, marking);
  if (net.data_module) print_state_data(net, out, word);
}

}  // namespace vesk::report
