/*
 * Turns short descriptions of transitions into Net values for tests. Both timed_net and random_net
 * make a list of TransitionSpec and hand it to class_net, which fills the per-transition vectors
 * in step, so that index t means the same transition in each of them. The specs are copied
 * unchecked: the inputs and the delta of a transition have to agree already.
 */
#pragma once
// Small nets for the class tests, written as enabling conditions and marking
// changes per transition.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "net/net.hpp"

namespace vesk::classes::testing {

// Both ends are closed; a negative hi means no upper bound, so interval(3, -1) is [3, w[.
inline TimeInterval interval(std::int32_t lo, std::int32_t hi) {
  return hi < 0 ? TimeInterval{encode_bound(lo, false), std::nullopt}
                : TimeInterval{encode_bound(lo, false), encode_bound(hi, false)};
}

struct TransitionSpec {
  std::vector<InputCondition> inputs;  // {place, consume, need, inhibitor}, ascending places
  SparseMarking delta;                 // post - pre
  TimeInterval interval{};
};

inline Net class_net(std::int32_t places, SparseMarking m0, const std::vector<TransitionSpec>& ts) {
  Net net;
  for (std::int32_t p = 0; p < places; ++p) net.place_names.push_back("p" + std::to_string(p));
  net.initial_marking = std::move(m0);
  for (std::size_t t = 0; t < ts.size(); ++t) {
    net.transition_names.push_back("t" + std::to_string(t));
    net.input_conditions.push_back(ts[t].inputs);
    SparseMarking pre;
    for (const InputCondition& c : ts[t].inputs) {
      // Conditions that consume nothing, such as pure tests, leave no cell in pre.
      if (c.consume != 0) pre.push_back({c.place, c.consume});
    }
    net.pre.push_back(pre);
    net.delta.push_back(ts[t].delta);
    net.intervals.push_back(ts[t].interval);
    net.stopwatch_conditions.emplace_back();
  }
  return net;
}

// Intervals only, for the domain steps.
inline Net timed_net(std::vector<TimeInterval> intervals) {
  std::vector<TransitionSpec> ts;
  for (const TimeInterval& i : intervals) ts.push_back({{}, {}, i});
  return class_net(0, {}, ts);
}

// A random net with ordinary, test and inhibitor conditions and self-loops.
inline Net random_net(std::mt19937& rng) {
  // Gives 0 to n - 1, so n has to be positive; the calls below yield 2 to 6 places and 3 to 10
  // transitions.
  const auto below = [&](int n) { return static_cast<std::int32_t>(rng() % static_cast<unsigned>(n)); };
  const std::int32_t places = 2 + below(5);
  std::vector<TransitionSpec> ts(static_cast<std::size_t>(3 + below(8)));
  for (TransitionSpec& t : ts) {
    std::vector<std::int32_t> post(static_cast<std::size_t>(places), 0);
    std::vector<std::int32_t> pre(static_cast<std::size_t>(places), 0);
    for (std::int32_t p = 0; p < places; ++p) {
      if (below(3) == 0) {
        InputCondition c{p, below(3), 0, 0};
        c.need = c.consume + below(2);
        // The inhibitor threshold is kept above need: consume 1 and need 2 give 3 or 4.
        if (below(4) == 0) c.inhibitor = c.need + 1 + below(2);
        t.inputs.push_back(c);
        pre[static_cast<std::size_t>(p)] = c.consume;
      }
      if (below(3) == 0) post[static_cast<std::size_t>(p)] = below(3);
    }
    for (std::int32_t p = 0; p < places; ++p) {
      const auto at = static_cast<std::size_t>(p);
      // Equal pre and post cancel: a self-loop that takes 1 and returns 1 gets no delta cell,
      // though its input condition stays.
      if (post[at] != pre[at]) t.delta.push_back({p, post[at] - pre[at]});
    }
  }
  return class_net(places, {}, ts);
}

}  // namespace vesk::classes::testing
