/*
 * Turns markings and data states into (value, column) pairs and tells whether enabled transitions
 * leave a state free of deadlines. The marking pairs must be made first, because that step clears
 * the list, while the observables are appended behind them. Observable columns start at the number
 * of places or place labels, so the two column ranges don't meet for places the net knows.
 */
#include "lts/state_properties.hpp"

#include <algorithm>

#include "net/net.hpp"
#include "report/net_view.hpp"

namespace vesk::lts {

void marking_property_pairs(const Net& net, SparseMarkingView marking, MarkingPairRule rule,
                            IndexMultiset& out) {
  out.clear();
  if (!rule.label_places) {
    for (const MarkingCell& c : marking) out.push_back({c.count, c.place});
  } else {
    const std::size_t places = report::place_count(net);
    for (const MarkingCell& c : marking) {
      const auto p = static_cast<std::size_t>(c.place);
      // A place index beyond the net's places has no label to look up, so it keeps its own number
      // as column.
      if (p >= places) {
        report::add_to_sparse_list(out, {c.count, c.place});
        continue;
      }
      const std::int32_t label = report::place_label_of(net, p);
      if (label >= 0) report::add_to_sparse_list(out, {c.count, label});
    }
  }
  if (rule.counts_from_one) {
    // The shift runs once on the finished list: counts 3 and -1 end as 4 and 1.
    for (IndexEntry& e : out) e.count = e.count > 0 ? e.count + 1 : (e.count < 0 ? 1 : 0);
  }
}

void append_observable_pairs(const Net& net, DataWord word, bool label_places, IndexMultiset& out) {
  const std::size_t base = label_places ? report::place_label_count(net) : report::place_count(net);
  const std::span<const std::int32_t> values = net.data_module->observables(word);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The index also counts zero values, so an observable keeps its column in every state: with 5
    // places, values {0, 7} append only (7, 6).
    if (values[i] != 0) out.push_back({values[i], static_cast<std::int32_t>(base + i)});
  }
}

bool has_observed_values(const Net& net, DataWord word) {
  const std::span<const std::int32_t> values = net.data_module->observables(word);
  return std::any_of(values.begin(), values.end(), [](std::int32_t v) { return v != 0; });
}

bool no_deadline(const Net& net, std::span<const std::int32_t> transitions) {
  for (const std::int32_t t : transitions) {
    if (t >= 0 && static_cast<std::size_t>(t) < net.intervals.size() && net.intervals[t].upper) return false;
  }
  return true;
}

}  // namespace vesk::lts
