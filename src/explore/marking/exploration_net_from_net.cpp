// The exploration tables of an analysed net.
#include "explore/marking/exploration_net.hpp"
#include "net/net.hpp"

namespace vesk::marking {

namespace {

// An upper limit of 0 or less means no limit: with upper 3 the count must stay below 3, with upper
// 0 only `lower` applies.
PlaceCondition condition(std::int32_t place, std::int32_t consumed, std::int32_t lower, std::int32_t upper) {
  return PlaceCondition{static_cast<std::uint32_t>(place), consumed, lower, upper, upper > 0};
}

}  // namespace

ExplorationNet make_exploration_net(const Net& net) {
  std::vector<TransitionTables> tables(net.transition_count());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    TransitionTables& tt = tables[t];
    tt.effect = net.delta[t];
    tt.enabling.reserve(net.input_conditions[t].size());
    for (const InputCondition& c : net.input_conditions[t]) {
      tt.enabling.push_back(condition(c.place, c.consume, c.need, c.inhibitor));
    }
    // The stopwatch list may be shorter than the transition list; transitions past its end get an
    // empty run.
    if (t < net.stopwatch_conditions.size()) {
      for (const StopwatchCondition& c : net.stopwatch_conditions[t]) {
        tt.stopwatch.push_back(condition(c.place, c.consume, c.stopwatch, c.stopwatch_inhibitor));
      }
    }
  }
  ExplorationNet x(static_cast<std::uint32_t>(net.place_count()), net.initial_marking, tables,
                   net.priority_relation, net.disabling_relation);
  // Only a raw pointer is kept, so whatever owns the binding must outlive the returned tables and
  // their copies.
  x.set_data_module(net.data_module.get());
  return x;
}

}  // namespace vesk::marking
