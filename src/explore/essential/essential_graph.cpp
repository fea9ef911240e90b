#include "explore/essential/essential_graph.hpp"

namespace vesk::essential {

MarkingNode EssentialStates::add_marking(SparseMarkingView marking, std::span<const TransitionIndex> enabled,
                                         DataWord data) {
  const MarkingId id = markings_.add(marking);
  if (data_states_) node_data_.push_back(data);
  enabled_starts_.push_back(enabled_words_.size());
  enabled_sizes_.push_back(static_cast<std::uint32_t>(enabled.size()));
  for (const TransitionIndex t : enabled) enabled_words_.push_back(t);
  return id;
}

void EssentialStates::add(MarkingNode m, std::span<const std::int32_t> clocks) {
  nodes_.push_back(m);
  clock_starts_.push_back(clock_words_.size());
  for (const std::int32_t c : clocks) clock_words_.push_back(c);
}

std::uint64_t EssentialStates::space_size() const {
  return nodes_.bytes() + clock_starts_.bytes() + clock_words_.bytes() + markings_.bytes() +
         enabled_starts_.bytes() + enabled_sizes_.bytes() + enabled_words_.bytes() + node_data_.bytes();
}

}  // namespace vesk::essential
