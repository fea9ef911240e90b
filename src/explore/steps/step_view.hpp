#pragma once
// The covering step graph as the walker, the listings, the liveness flags
// and the LTS writers read it: a StoredGraphView over the -V store whose
// edges carry steps.
#include <cstdint>
#include <span>

#include "explore/steps/step_store.hpp"
#include "graph/stored_graph.hpp"

namespace vesk::steps {

class StepGraphView {
 public:
  using State = EntryRef;

  explicit StepGraphView(StepStore& store) : store_(&store) {}

  bool is_state(State s) const { return s < store_->size(); }
  State none() const { return no_entry; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return store_->size(); }
  State link(State s) const { return store_->entry(s).link; }
  void set_link(State s, State t) { store_->entry(s).link = t; }
  std::int32_t cursor(State s) const { return store_->entry(s).seq; }
  void set_cursor(State s, std::int32_t v) { store_->entry(s).seq = v; }
  std::int32_t component(State s) const { return store_->entry(s).component; }
  void set_component(State s, std::int32_t c) { store_->entry(s).component = c; }
  std::int32_t state_number(State s) const { return store_->entry(s).number; }
  std::size_t edge_count(State s) const { return store_->entry(s).edges_count; }
  // A step has no single label; writers use the step itself.
  std::int32_t edge_label(State, std::size_t) const { return -1; }
  State edge_target(State s, std::size_t i) const { return store_->edges(s)[i].target; }
  bool edge_pending(State s, std::size_t i) const { return edge_target(s, i) == pending_entry; }
  std::span<const std::uint32_t> edge_step(State s, std::size_t i) const {
    return store_->step(store_->edges(s)[i]);
  }
  template <class F>
  void edge_transitions(State s, std::size_t i, F&& f) const {
    for (std::uint32_t t : edge_step(s, i)) f(static_cast<std::int32_t>(t));
  }
  SparseMarkingView marking(State s) const { return store_->marking(s); }
  // 0 for a state without data.
  DataWord data_word(State s) const { return store_->data_word(s); }

 private:
  StepStore* store_;
};

static_assert(graph::StoredGraphView<StepGraphView>);

}  // namespace vesk::steps
