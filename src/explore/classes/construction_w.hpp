#pragma once
// The -W construction (and -M, which is -W with class inclusion in the
// store) of a net without a data module: its initial-class rule and its
// successor rule, as the class explorers drive them. Integer-form domains
// over the enabled transitions, each once, ascending.
#include <cstdint>
#include <ostream>

#include "explore/classes/class_explorer.hpp"
#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/classes/domain_step_w.hpp"
#include "explore/classes/firing_domain.hpp"
#include "explore/classes/initial_domain.hpp"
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

// The class-tree order and inclusion of the integer-form constructions.
struct IntegerDomains {
  static int order(const PackedDomain& stored, const PackedDomain& candidate) {
    const DomainOrder o = compare_packed_domains_signed(stored, candidate);
    return o == DomainOrder::equal ? 0 : o == DomainOrder::less ? -1 : 1;
  }
  static bool includes(const PackedDomain& outer, const PackedDomain& inner) {
    return compare_class_domains_int(outer, inner);
  }
};

struct WSettings {
  InitialClassSettings initial;
  FiringContext firing;
  TokenCount marking_bound = 0;  // -b; 0: none
};

WSettings w_settings(const options::OptionCells& options);

class WConstruction {
 public:
  using Store = ClassStore<IntegerDomains>;

  WConstruction(const Net& net, const WSettings& settings, ClassGraph& graph, Store& store,
                std::ostream& error_stream);

  ClassGraph& graph() { return graph_; }
  Store& store() { return store_; }

  bool initial_class(ClassInsertResult& r, ExplorationOutcome& outcome);
  ClassStep successor(ClassIndex c, std::int32_t t, ClassIndex parent, ClassInsertResult& r,
                      ExplorationOutcome& outcome);

 private:
  const Net& net_;
  WSettings settings_;
  ClassGraph& graph_;
  Store& store_;
  DynamicTiming timing_;
  MarkingWorkspace workspace_;
  InitialClassScratch initial_;
  SparseFiring firing_;
  SparseMarking next_;
  StepScratch step_;
};

}  // namespace vesk::classes
