#pragma once
// Groups of mutually dependent transitions, computed before the persistent-set
// and covering-step explorations. Two transitions are dependent when firing one
// can change whether the other is enabled or what it consumes; the groups are
// the strongly connected components of that relation, found in a fixed visit
// order so that the member lists (and hence the steps built from them) are
// reproducible.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vesk::persistent {

struct PlaceBound {
  uint32_t place;
  int32_t bound;
};

// Per transition, the places on which its enabling condition puts an upper
// bound (inhibitor arcs) and the places on which it needs tokens, each sorted
// by place index.
struct ConditionPlaceTables {
  std::vector<std::vector<PlaceBound>> upper_bound_places;
  std::vector<std::vector<PlaceBound>> lower_bound_places;
};

// Everything the dependency test reads, per transition, each list sorted by
// place index without duplicates.
struct DependencyInputs {
  std::vector<std::vector<uint32_t>> input_places;
  std::vector<std::vector<uint32_t>> output_places;  // non-zero in effect + input
  ConditionPlaceTables conditions;

  uint32_t transition_count() const { return static_cast<uint32_t>(input_places.size()); }
};

// For nets with a data module: asks the module whether v and w (transition
// indices, in this order) are independent; true means independent.
using IndependenceTest = std::function<bool(uint32_t v, uint32_t w)>;

// One component per group; every member of a group sees the same list, in the
// order in which the search first visited them.
class TransitionComponents {
 public:
  TransitionComponents() = default;

  uint32_t transition_count() const { return static_cast<uint32_t>(component_of_.size()); }
  uint32_t component_count() const {
    return static_cast<uint32_t>(offsets_.empty() ? 0 : offsets_.size() - 1);
  }
  uint32_t component_of(uint32_t t) const { return component_of_[t]; }
  std::span<const uint32_t> members_of_component(uint32_t c) const {
    return {members_.data() + offsets_[c], offsets_[c + 1] - offsets_[c]};
  }
  std::span<const uint32_t> members(uint32_t t) const { return members_of_component(component_of_[t]); }

  // Builds the table from explicit member lists (each transition in exactly
  // one list); used by the search and by tests of the step rules.
  static TransitionComponents from_lists(uint32_t transition_count,
                                         const std::vector<std::vector<uint32_t>>& lists);

 private:
  friend class ComponentBuilder;
  std::vector<uint32_t> component_of_;
  std::vector<uint32_t> offsets_;
  std::vector<uint32_t> members_;
};

// The plain dependency relation from v to w (v != w).
bool transitions_dependent(const DependencyInputs& inputs, uint32_t v, uint32_t w);

// Tarjan's search over the transitions, started at every unvisited transition
// from the last index down to 0, each visit scanning the others in increasing
// index order. Iterative: the depth of a chain of dependencies costs no stack.
// With `independent` set, pairs that the plain relation does not link are
// linked when the module does not call them independent.
TransitionComponents compute_transition_components(const DependencyInputs& inputs,
                                                   const IndependenceTest* independent = nullptr);

}  // namespace vesk::persistent

namespace vesk::marking {
class ExplorationNet;
}

namespace vesk::persistent {

// The per-transition tables of an analysed net. A place that a transition
// both tests (or consumes from) and inhibits counts among its upper-bound
// places and, when it needs tokens there, among its lower-bound places too,
// so that a transition consuming from it is never taken as independent.
ConditionPlaceTables condition_place_tables(const marking::ExplorationNet& net);
DependencyInputs dependency_inputs(const marking::ExplorationNet& net);

// The components of an analysed net; with a data module, two transitions
// that no place links are linked unless the module calls them independent.
TransitionComponents net_transition_components(const marking::ExplorationNet& net);

// Entry t: the members of t's component, in the component's order.
std::vector<std::vector<std::uint32_t>> cluster_table(const TransitionComponents& components);

}  // namespace vesk::persistent
