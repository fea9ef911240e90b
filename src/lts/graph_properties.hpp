#pragma once
// The instances of the state-properties interface that this build has: the
// marking graphs (-R, -C, -P), the covering step graphs (-V and its forms),
// the state class graphs and the essential state graphs (-D, -F). Each reads
// the state's marking, its edges and, for classes and essential states, the
// transitions that the state keeps running.
#include <cstddef>
#include <cstdint>

#include "explore/classes/class_graph.hpp"
#include "explore/essential/essential_graph.hpp"
#include "explore/marking/marking_graph.hpp"
#include "explore/steps/step_view.hpp"
#include "lts/marking_sinks.hpp"
#include "lts/state_properties.hpp"
#include "report/step_listing.hpp"

namespace vesk::lts {

// The graphs whose states are markings: the marking graph arena (markings
// decoded into a scratch buffer), the covering step view and the class graph
// (markings read in place). The states of a net with a data module add the
// module's non-zero observables to their properties. Classes and essential
// states wait only when no transition of the class, or that the state
// enables, has a deadline; markings and covering steps always can. Edges
// carry one transition, or a step in the covering step graphs; a negative
// label (a delay edge of -F) carries none.
template <class G>
class MarkingStateProperties {
 public:
  using State = typename G::State;
  static constexpr bool step_edges = requires(const G& g, State s, std::size_t i) { g.edge_step(s, i); };
  static constexpr bool class_states = requires(const G& g, State s) { g.transitions(s); };
  static constexpr bool data_states = requires(const G& g, State s) { g.data_word(s); };
  static constexpr bool essential_states = requires(const G& g, State s) { g.clocks(s); };

  MarkingStateProperties(const Net& net, const G& graph, MarkingPairRule rule, bool label_transitions)
      : net_(&net), graph_(&graph), rule_(rule), label_transitions_(label_transitions) {}

  void state_pairs(State s, IndexMultiset& out) const {
    marking_property_pairs(*net_, marking(s), rule_, out);
    if constexpr (data_states) {
      if (net_->data_module) append_observable_pairs(*net_, graph_->data_word(s), rule_.label_places, out);
    }
  }
  bool has_state_pairs(State s) const {
    if (has_state_properties(*net_, marking(s), rule_.label_places)) return true;
    if constexpr (data_states) {
      if (net_->data_module) return has_observed_values(*net_, graph_->data_word(s));
    }
    return false;
  }

  bool can_wait(State s) const {
    if constexpr (class_states) {
      return no_deadline(*net_, graph_->transitions(s));
    } else if constexpr (essential_states) {
      // The enabled transitions as the state stores them: after the guards
      // of a data module, and without the -m and -en checks.
      return no_deadline(*net_, graph_->enabled(s));
    } else {
      return true;
    }
  }

  void edge_pairs(State s, std::size_t i, IndexMultiset& out) const {
    if constexpr (step_edges) {
      report::transitions_to_label_multiset(*net_, graph_->edge_step(s, i), label_transitions_, out);
    } else {
      out.clear();
      const std::int32_t column = edge_column(s, i);
      if (column >= 0) out.push_back({1, column});
    }
  }

  std::int32_t edge_column(State s, std::size_t i) const requires(!step_edges) {
    return transition_label_column(*net_, graph_->edge_label(s, i), label_transitions_);
  }

 private:
  SparseMarkingView marking(State s) const {
    if constexpr (requires { graph_->marking_cells(s, cells_); }) {
      graph_->marking_cells(s, cells_);
      return cells_;
    } else {
      return graph_->marking(s);
    }
  }

  const Net* net_;
  const G* graph_;
  MarkingPairRule rule_;
  bool label_transitions_;
  mutable SparseMarking cells_;
};

static_assert(LtsStateProperties<MarkingStateProperties<marking::MarkingGraph>, marking::MarkingGraph>);
static_assert(SingleLabelEdges<MarkingStateProperties<marking::MarkingGraph>, marking::MarkingGraph>);
static_assert(LtsStateProperties<MarkingStateProperties<classes::ClassGraph>, classes::ClassGraph>);
static_assert(LtsStateProperties<MarkingStateProperties<steps::StepGraphView>, steps::StepGraphView>);
static_assert(!SingleLabelEdges<MarkingStateProperties<steps::StepGraphView>, steps::StepGraphView>);
static_assert(LtsStateProperties<MarkingStateProperties<essential::EssentialGraph<essential::EssentialStep>>,
                                 essential::EssentialGraph<essential::EssentialStep>>);

}  // namespace vesk::lts
