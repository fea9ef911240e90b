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

// Each transition is watched on the place, among those it needs a token on,
// that the fewest transitions need: the shorter the lists, the fewer
// transitions a marked place brings in.
void ExplorationNet::build_watch_lists() {
  std::vector<std::uint32_t> needing(place_count_, 0);
  for (const PlaceCondition& c : conditions_) needing[c.place] += c.lower >= 1;
  std::vector<std::uint32_t> watch(transition_count_, place_count_);
  for (std::uint32_t t = 0; t < transition_count_; ++t) {
    for (const PlaceCondition& c : enabling(t)) {
      if (c.lower >= 1 && (watch[t] == place_count_ || needing[c.place] < needing[watch[t]]))
        watch[t] = c.place;
    }
  }
  watch_begin_.assign(std::size_t{place_count_} + 1, 0);
  for (std::uint32_t t = 0; t < transition_count_; ++t) {
    if (watch[t] == place_count_) {
      unwatched_.push_back(t);
    } else {
      ++watch_begin_[watch[t] + 1];
    }
  }
  for (std::uint32_t p = 0; p < place_count_; ++p) watch_begin_[p + 1] += watch_begin_[p];
  watched_.resize(watch_begin_[place_count_]);
  std::vector<std::uint32_t> next(watch_begin_.begin(), watch_begin_.end() - 1);
  for (std::uint32_t t = 0; t < transition_count_; ++t) {
    if (watch[t] != place_count_) watched_[next[watch[t]]++] = t;
  }
}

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
  build_watch_lists();
  priority_ = flatten(priority, transition_count_);
  disabling_ = flatten(disabling, transition_count_);
}

}  // namespace vesk::marking
