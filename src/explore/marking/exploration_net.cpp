/*
 * Packs the per-transition tables into contiguous runs and groups transitions by a place they need
 * a token on. The constructor copies the runs first, then counts per place how many transitions
 * need it, and passes those counts as costs to the watch choice, which reads the finished runs
 * back through the net. The relations become row-major matrices last.
 */
#include "explore/marking/exploration_net.hpp"

namespace vesk::marking {

namespace {

std::vector<std::uint8_t> flatten(const std::vector<std::vector<std::uint8_t>>& rows, std::uint32_t n) {
  std::vector<std::uint8_t> flat;
  bool any = false;
  for (const auto& row : rows) {
    for (const std::uint8_t v : row) any |= v != 0;
  }
  // A relation with no non-zero entry stays an empty vector, which has_priorities() and
  // withholds() take to mean there is nothing to test.
  if (!any) return flat;
  flat.assign(static_cast<std::size_t>(n) * n, 0);
  // Rows or entries absent from the input keep the zero from assign; those beyond n are dropped.
  for (std::uint32_t t = 0; t < n && t < rows.size(); ++t) {
    for (std::uint32_t u = 0; u < n && u < rows[t].size(); ++u)
      flat[static_cast<std::size_t>(t) * n + u] = rows[t][u];
  }
  return flat;
}

}  // namespace

void WatchLists::choose(const ExplorationNet& net, std::span<const std::uint64_t> cost) {
  const std::uint32_t places = net.place_count();
  const std::uint32_t transitions = net.transition_count();
  // `places` is one past the last valid index, so it marks a transition with no place chosen yet.
  std::vector<std::uint32_t> watch(transitions, places);
  for (std::uint32_t t = 0; t < transitions; ++t) {
    for (const PlaceCondition& c : net.enabling(t)) {
      if (c.lower >= 1 && (watch[t] == places || cost[c.place] < cost[watch[t]])) watch[t] = c.place;
    }
  }
  begin_.assign(std::size_t{places} + 1, 0);
  unwatched_.clear();
  for (std::uint32_t t = 0; t < transitions; ++t) {
    if (watch[t] == places) {
      unwatched_.push_back(t);
    } else {
      ++begin_[watch[t] + 1];
    }
  }
  // Turns counts, stored one slot late, into start offsets: with three places and transitions
  // watched on 0, 2 and 2, {0,1,0,2} becomes {0,1,1,3}, so place 2 owns entries 1 and 2.
  for (std::uint32_t p = 0; p < places; ++p) begin_[p + 1] += begin_[p];
  watched_.resize(begin_[places]);
  std::vector<std::uint32_t> next(begin_.begin(), begin_.end() - 1);
  for (std::uint32_t t = 0; t < transitions; ++t) {
    if (watch[t] != places) watched_[next[watch[t]]++] = t;
  }
}

ExplorationNet::ExplorationNet(std::uint32_t place_count, SparseMarking initial,
                               const std::vector<TransitionTables>& transitions,
                               const std::vector<std::vector<std::uint8_t>>& priority,
                               const std::vector<std::vector<std::uint8_t>>& disabling)
    : place_count_(place_count),
      transition_count_(static_cast<std::uint32_t>(transitions.size())),
      initial_(std::move(initial)) {
  std::size_t effects = 0;
  std::size_t conditions = 0;
  std::size_t stopwatch = 0;
  for (const TransitionTables& t : transitions) {
    effects += t.effect.size();
    conditions += t.enabling.size();
    stopwatch += t.stopwatch.size();
  }
  effects_.reserve(effects);
  conditions_.reserve(conditions);
  stopwatch_.reserve(stopwatch);
  effect_begin_.reserve(transitions.size() + 1);
  condition_begin_.reserve(transitions.size() + 1);
  stopwatch_begin_.reserve(transitions.size() + 1);
  for (const TransitionTables& t : transitions) {
    effects_.insert(effects_.end(), t.effect.begin(), t.effect.end());
    // The begin arrays already hold a leading 0, so each end pushed here also starts the next run.
    effect_begin_.push_back(static_cast<std::uint32_t>(effects_.size()));
    conditions_.insert(conditions_.end(), t.enabling.begin(), t.enabling.end());
    condition_begin_.push_back(static_cast<std::uint32_t>(conditions_.size()));
    stopwatch_.insert(stopwatch_.end(), t.stopwatch.begin(), t.stopwatch.end());
    stopwatch_begin_.push_back(static_cast<std::uint32_t>(stopwatch_.size()));
  }
  needing_.assign(place_count_, 0);
  for (const PlaceCondition& c : conditions_) needing_[c.place] += c.lower >= 1;
  const std::vector<std::uint64_t> cost(needing_.begin(), needing_.end());
  watch_.choose(*this, cost);
  priority_ = flatten(priority, transition_count_);
  disabling_ = flatten(disabling, transition_count_);
}

}  // namespace vesk::marking
