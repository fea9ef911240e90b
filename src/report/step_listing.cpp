/*
 * Turns a fired step into the pairs of count and index that the listings print. The returning
 * overload only wraps the one that fills a buffer.
 */
#include "report/step_listing.hpp"

#include "report/net_view.hpp"

namespace vesk::report {

IndexMultiset transitions_to_label_multiset(const Net& net, std::span<const std::uint32_t> step,
                                            bool label_transitions) {
  IndexMultiset out;
  transitions_to_label_multiset(net, step, label_transitions, out);
  return out;
}

void transitions_to_label_multiset(const Net& net, std::span<const std::uint32_t> step,
                                   bool label_transitions, IndexMultiset& out) {
  out.clear();
  if (!label_transitions) {
    // Nothing is summed here: a transition that occurs twice in the step gives two pairs.
    for (std::uint32_t t : step) out.push_back({1, static_cast<std::int32_t>(t)});
    return;
  }
  const std::size_t transitions = transition_count(net);
  for (std::uint32_t t : step) {
    if (t >= transitions) {
      add_to_sparse_list(out, {1, static_cast<std::int32_t>(t)});
      continue;
    }
    const std::int32_t label = transition_label_of(net, t);
    // Two transitions that share label 5 end up as the single pair {2, 5}.
    if (label >= 0) add_to_sparse_list(out, {1, label});
  }
}

}  // namespace vesk::report
