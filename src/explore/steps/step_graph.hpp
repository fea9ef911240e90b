#pragma once
// The covering step graph of the -V family: the covering-step instance of
// the searches (breadth-first, with the -Vq stop rule; depth-first with or
// without the component search) and its step function.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "explore/persistent/transition_components.hpp"
#include "explore/steps/covering_steps.hpp"
#include "explore/steps/step_store.hpp"
#include "graph/exploration_outcome.hpp"
#include "net/data_module_binding.hpp"
#include "net/marking.hpp"

namespace vesk::steps {

// What the construction reads of the net, so that it can be driven by the
// analysed net or by a test's own little net.
struct StepNet {
  std::uint32_t transition_count = 0;
  SparseMarking initial;
  std::function<SparseMarkingView(std::uint32_t t)> effect;
  // The enabled transitions of a marking, ascending, with the -m and -en
  // limits applied.
  std::function<EnablingOutcome(SparseMarkingView, std::vector<TransitionIndex>&)> enabled;
  // A net with a data module: its states are data states, the guards filter
  // the enabled transitions and the actions of a step change the word.
  const DataModuleBinding* data = nullptr;
};

struct StepSettings {
  StepRule rule = StepRule::V;
  bool explore = true;                   // -p clears it: nothing is built
  std::vector<std::uint8_t> observable;  // one byte per transition (-Vl, -Vf, -Vo)
  bool depth_first = false;              // ignored for -Vq
  bool liveness = true;                  // number components (off under -g)
  std::int32_t stopping_test = 1;        // -s
  std::int32_t state_limit = 0;          // -c
  std::int32_t marking_bound = 0;        // -b
  std::int32_t time_limit = 0;           // -t, seconds
  bool statistics = false;               // progress lines (-stats, -debug)
  bool inclusion = false;                // the breadth-first line's created/linked form
  std::ostream* error = nullptr;         // progress lines go here
};

struct StepGraph {
  // data_states: the states carry data words (a net with a data module).
  explicit StepGraph(bool data_states = false) : store(data_states) {}

  StepStore store;
  EntryRef root = no_entry;
  std::int64_t states = 0;
  std::int64_t transitions = 0;
  ExplorationOutcome outcome;
  bool count_limit_reached = false;  // a limit outcome came from -c, not -t
  std::int32_t component_count = 0;  // components numbered 0 .. count-1
  std::uint64_t distinct_steps = 0;
};

StepGraph build_covering_step_graph(const StepNet& net, const persistent::TransitionComponents& components,
                                    const StepSettings& settings);

}  // namespace vesk::steps
