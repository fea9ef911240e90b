#include "lts/state_properties.hpp"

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
      if (p >= places) {
        report::add_to_sparse_list(out, {c.count, c.place});
        continue;
      }
      const std::int32_t label = report::place_label_of(net, p);
      if (label >= 0) report::add_to_sparse_list(out, {c.count, label});
    }
  }
  if (rule.counts_from_one) {
    for (IndexEntry& e : out) e.count = e.count > 0 ? e.count + 1 : (e.count < 0 ? 1 : 0);
  }
}

bool no_deadline(const Net& net, std::span<const std::int32_t> transitions) {
  for (const std::int32_t t : transitions) {
    if (t >= 0 && static_cast<std::size_t>(t) < net.intervals.size() && net.intervals[t].upper) return false;
  }
  return true;
}

}  // namespace vesk::lts
