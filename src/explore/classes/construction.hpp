#pragma once
// The class constructions of a net without a data module, as the class
// explorers drive them: an initial-class rule and a successor rule over one
// class store. Six constructions share the one frame and differ in three
// choices:
//
//   kind    bound words  rows                       successor timing
//   W       integer      enabled transitions        firing domain (-W, -M)
//   Wm      integer      instances                  firing domain (-Wm, -Mm)
//   Ws      time bound   enabled transitions        firing domain (-Ws)
//   Wsm     time bound   instances                  firing domain (-Ws, multi-enabledness)
//   S       integer      enabled transitions        clock space (-S, -E)
//   Strong  time bound   enabled transitions        clock space, relations (-Ss, -U, -A)
//
// Class inclusion (-M, -Mm, -E, -A, -incl) is the store's setting.
//
// Each construction but the multi-enabled ones also has an instance for nets
// with a data module, whose class states are data states (the marking with
// the module's word): the guards filter the enabled transitions, the action
// of the fired transition gives the successor's word, the module decides
// which transitions keep running, and its timing hooks give the intervals of
// W and Ws. The class graph and the store then key on the data state.
#include <cstdint>
#include <ostream>
#include <type_traits>

#include "explore/classes/bound_forms.hpp"
#include "explore/classes/class_domains.hpp"
#include "explore/classes/class_explorer.hpp"
#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/classes/clock_step.hpp"
#include "explore/classes/domain_step_w.hpp"
#include "explore/classes/firing_domain.hpp"
#include "explore/classes/initial_domain.hpp"
#include "explore/classes/multi_enabling.hpp"
#include "explore/classes/sparse_firing.hpp"
#include "graph/exploration_outcome.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::classes {

enum class ConstructionKind : std::uint8_t { W, Wm, Ws, Wsm, S, Strong };
// What a class state is: a marking, or a data state.
enum class ClassState : std::uint8_t { marking, data };

template <ConstructionKind K>
struct ConstructionTraits {
  static constexpr bool time_bounds =
      K == ConstructionKind::Ws || K == ConstructionKind::Wsm || K == ConstructionKind::Strong;
  static constexpr bool instances = K == ConstructionKind::Wm || K == ConstructionKind::Wsm;
  static constexpr bool clock_space = K == ConstructionKind::S || K == ConstructionKind::Strong;
  using Form = std::conditional_t<time_bounds, TimeBounds, IntegerBounds>;
  using Domains = std::conditional_t<time_bounds, TimeBoundDomains, IntegerDomains>;
};

struct ConstructionSettings {
  InitialClassSettings initial;
  FiringContext firing;
  MultiEnablingContext multi;
  ClockStepSettings clock;
  TokenCount marking_bound = 0;  // -b; 0: none
};

ConstructionSettings construction_settings(const options::OptionCells& options, ConstructionKind kind);

template <ConstructionKind K, ClassState S = ClassState::marking>
class ClassConstruction {
 public:
  using Traits = ConstructionTraits<K>;
  using Form = typename Traits::Form;
  using Store = ClassStore<typename Traits::Domains>;
  static constexpr bool data_states = S == ClassState::data;
  static_assert(!data_states || !Traits::instances, "no data instance of the multi-enabled constructions");

  // The data instance makes `graph` a graph of data states; it must be empty.
  ClassConstruction(const Net& net, const ConstructionSettings& settings, ClassGraph& graph, Store& store,
                    std::ostream& error_stream);

  ClassGraph& graph() { return graph_; }
  Store& store() { return store_; }

  bool initial_class(ClassInsertResult& r, ExplorationOutcome& outcome);
  ClassStep successor(ClassIndex c, std::int32_t t, ClassIndex parent, ClassInsertResult& r,
                      ExplorationOutcome& outcome);

 private:
  const Net& net_;
  ConstructionSettings settings_;
  ClassGraph& graph_;
  Store& store_;
  DynamicTiming timing_;
  MarkingWorkspace workspace_;
  InitialClassScratch initial_;
  FiringNeighbours neighbours_;
  ClassIndex loaded_ = no_class;  // the class whose marking the workspace holds
  SparseFiring firing_;
  MultiFiring multi_;
  MarkingBuffer next_;
  StepScratch step_;
};

using WConstruction = ClassConstruction<ConstructionKind::W>;
using WmConstruction = ClassConstruction<ConstructionKind::Wm>;
using WsConstruction = ClassConstruction<ConstructionKind::Ws>;
using WsmConstruction = ClassConstruction<ConstructionKind::Wsm>;
using SConstruction = ClassConstruction<ConstructionKind::S>;
using StrongConstruction = ClassConstruction<ConstructionKind::Strong>;
using StrongDataConstruction = ClassConstruction<ConstructionKind::Strong, ClassState::data>;

}  // namespace vesk::classes
