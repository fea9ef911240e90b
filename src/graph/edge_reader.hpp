#pragma once
// How a pass that reads every edge of a state reads them: by position among
// the store's raw edge words where the store offers them (the state's range
// found once, no per-edge decoding through the view), else by index through
// the view. A raw word's target is the word shifted right by the store's
// shift, not a state when it is not below slot_count().
#include <cstdint>

#include "graph/stored_graph.hpp"

namespace vesk::graph {

template <StoredGraphView G>
class EdgeReader {
 public:
  using State = typename G::State;
  struct Range {
    std::uint32_t first;
    std::uint32_t end;
  };
  static constexpr bool raw = requires(const G& g, State s, std::uint32_t pos) {
    g.edge_range(s);
    g.edge_words();
    g.edge_target_shift();
    g.edge_label_at(pos);
  };

  explicit EdgeReader(const G& g) : g_(g) {
    if constexpr (raw) {
      words_ = g.edge_words();
      shift_ = g.edge_target_shift();
    }
  }
  // Valid until the store's next expansion.
  [[gnu::always_inline]] Range range(State s) const {
    if constexpr (raw) {
      const auto r = g_.edge_range(s);
      return {r.first, r.end};
    } else {
      return {0, static_cast<std::uint32_t>(g_.edge_count(s))};
    }
  }
  [[gnu::always_inline]] State target(State s, std::uint32_t pos) const {
    if constexpr (raw) {
      return static_cast<State>(words_[pos] >> shift_);
    } else {
      return g_.edge_target(s, pos);
    }
  }
  // Calls f(t) for every transition that the edge at pos contributes (see
  // for_each_edge_transition).
  template <class F>
  void for_each_transition(State s, std::uint32_t pos, F&& f) const {
    if constexpr (raw) {
      f(g_.edge_label_at(pos));
    } else {
      for_each_edge_transition(g_, s, pos, f);
    }
  }

 private:
  const G& g_;
  const State* words_ = nullptr;
  std::uint32_t shift_ = 0;
};

}  // namespace vesk::graph
