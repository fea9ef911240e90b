#include "explore/marking/exploration_net.hpp"

namespace vesk::marking {

namespace {

std::vector<std::uint8_t> flatten(const std::vector<std::vector<std::uint8_t>>& rows, std::uint32_t n) {
  std::vector<std::uint8_t> flat;
  bool any = false;
  for (const auto& row : rows) {
    for (const std::uint8_t v : row) any |= v != 0;
  }
  if (!any) return flat;
  flat.assign(static_cast<std::size_t>(n) * n, 0);
  for (std::uint32_t t = 0; t < n && t < rows.size(); ++t) {
    for (std::uint32_t u = 0; u < n && u < rows[t].size(); ++u)
      flat[static_cast<std::size_t>(t) * n + u] = rows[t][u];
  }
  return flat;
}

}  // namespace

ExplorationNet::ExplorationNet(std::uint32_t place_count, SparseMarking initial,
                               const std::vector<TransitionTables>& transitions,
                               const std::vector<std::vector<std::uint8_t>>& priority,
                               const std::vector<std::vector<std::uint8_t>>& disabling)
    : place_count_(place_count),
      transition_count_(static_cast<std::uint32_t>(transitions.size())),
      initial_(std::move(initial)) {
  for (const TransitionTables& t : transitions) {
    effects_.insert(effects_.end(), t.effect.begin(), t.effect.end());
    effect_begin_.push_back(static_cast<std::uint32_t>(effects_.size()));
    conditions_.insert(conditions_.end(), t.enabling.begin(), t.enabling.end());
    condition_begin_.push_back(static_cast<std::uint32_t>(conditions_.size()));
    stopwatch_.insert(stopwatch_.end(), t.stopwatch.begin(), t.stopwatch.end());
    stopwatch_begin_.push_back(static_cast<std::uint32_t>(stopwatch_.size()));
  }
  priority_ = flatten(priority, transition_count_);
  disabling_ = flatten(disabling, transition_count_);
}

}  // namespace vesk::marking
