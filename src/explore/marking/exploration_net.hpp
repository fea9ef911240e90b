#pragma once
// The parts of a net that the marking explorations read, flattened into
// per-transition runs so that expanding a state walks contiguous arrays.
// Built once per construction from the analysed Net.
#include <cstdint>
#include <span>
#include <vector>

#include "modules/data_module.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}

namespace vesk::marking {

class ExplorationNet;

// The transitions that need a token on a place, looked up through it: every
// transition that needs a token somewhere is watched on exactly one such
// place, so the transitions enabled in a marking are among those watched on
// its marked places and the unwatched ones (which need no token). The fewer
// markings mark a watched place, the fewer transitions an expansion tests.
class WatchLists {
 public:
  // Watches each transition on the place, among those it needs a token on,
  // of the least cost (on a tie, the first of them).
  void choose(const ExplorationNet& net, std::span<const std::uint64_t> cost);

  std::span<const std::uint32_t> watched_on(std::uint32_t place) const {
    return {watched_.data() + begin_[place], begin_[place + 1] - begin_[place]};
  }
  std::span<const std::uint32_t> unwatched() const { return unwatched_; }

 private:
  std::vector<std::uint32_t> begin_;
  std::vector<std::uint32_t> watched_;
  std::vector<std::uint32_t> unwatched_;
};

// One condition of a transition on one place: the count must be at least
// `lower` and, when `bounded`, below `upper`. `consumed` is the input weight.
struct PlaceCondition {
  std::uint32_t place = 0;
  std::int32_t consumed = 0;
  std::int32_t lower = 0;
  std::int32_t upper = 0;
  bool bounded = false;
};

struct TransitionTables {
  SparseMarking effect;                   // change of marking, ascending places
  std::vector<PlaceCondition> enabling;   // ascending places
  std::vector<PlaceCondition> stopwatch;  // ascending places
};

class ExplorationNet {
 public:
  ExplorationNet() = default;
  // priority[t][u] non-zero: u, when enabled, withholds t ("> " relation);
  // disabling[t][u]: the same for the "-o " relation. Either may be empty.
  ExplorationNet(std::uint32_t place_count, SparseMarking initial,
                 const std::vector<TransitionTables>& transitions,
                 const std::vector<std::vector<std::uint8_t>>& priority,
                 const std::vector<std::vector<std::uint8_t>>& disabling);

  std::uint32_t place_count() const { return place_count_; }
  std::uint32_t transition_count() const { return transition_count_; }
  const SparseMarking& initial_marking() const { return initial_; }

  std::span<const MarkingCell> effect(std::uint32_t t) const {
    return {effects_.data() + effect_begin_[t], effect_begin_[t + 1] - effect_begin_[t]};
  }
  std::span<const PlaceCondition> enabling(std::uint32_t t) const {
    return {conditions_.data() + condition_begin_[t], condition_begin_[t + 1] - condition_begin_[t]};
  }
  std::span<const PlaceCondition> stopwatch(std::uint32_t t) const {
    return {stopwatch_.data() + stopwatch_begin_[t], stopwatch_begin_[t + 1] - stopwatch_begin_[t]};
  }
  bool has_stopwatch_conditions() const { return !stopwatch_.empty(); }
  // The net's data module; null for a plain net. Its states are then data
  // states: a marking with the module's data word.
  const DataModuleBinding* data_module() const { return data_module_; }
  void set_data_module(const DataModuleBinding* binding) { data_module_ = binding; }

  // Each transition watched on its needed place that the fewest
  // transitions need: the shorter the lists, the fewer transitions a marked
  // place brings in.
  const WatchLists& watch_lists() const { return watch_; }
  std::span<const std::uint32_t> watched_on(std::uint32_t place) const { return watch_.watched_on(place); }
  std::span<const std::uint32_t> unwatched() const { return watch_.unwatched(); }
  // Per place, how many transitions need a token on it.
  std::span<const std::uint32_t> needing() const { return needing_; }
  // Some transition has a transition of priority over it.
  bool has_priorities() const { return !priority_.empty(); }

  // Relation entries [t][u], row-major.
  bool withholds(std::uint32_t t, std::uint32_t u, bool with_disabling) const {
    const std::size_t at = static_cast<std::size_t>(t) * transition_count_ + u;
    return (!priority_.empty() && priority_[at] != 0) ||
           (with_disabling && !disabling_.empty() && disabling_[at] != 0);
  }

 private:
  std::uint32_t place_count_ = 0;
  std::uint32_t transition_count_ = 0;
  SparseMarking initial_;
  std::vector<std::uint32_t> effect_begin_{0};
  std::vector<MarkingCell> effects_;
  std::vector<std::uint32_t> condition_begin_{0};
  std::vector<PlaceCondition> conditions_;
  std::vector<std::uint32_t> stopwatch_begin_{0};
  std::vector<PlaceCondition> stopwatch_;
  std::vector<std::uint32_t> needing_;
  WatchLists watch_;
  std::vector<std::uint8_t> priority_;
  std::vector<std::uint8_t> disabling_;
  const DataModuleBinding* data_module_ = nullptr;
};

// The tables of an analysed net.
ExplorationNet make_exploration_net(const Net& net);

}  // namespace vesk::marking
