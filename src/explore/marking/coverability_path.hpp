#pragma once
// The coverability step's walk over the path of a successor (-C, -Cm n):
// from the state expanded back to the initial state, the first state whose
// marking equals the successor's is the successor, and every state the
// successor strictly covers on the way accelerates it (its grown places
// become omega) before the walk goes on with the accelerated marking.
//
// The walk runs on the chain of the stopping test: the states that the
// successor may strictly cover are the chain's candidates, or those that
// its summaries admit, and the only state that can equal the successor is
// the stored one with its marking, found in the store and placed on the
// chain by its number. So most successors cost a lookup, and no chain
// state is compared unless it may be covered.
#include <cstdint>
#include <vector>

#include "explore/marking/marking_graph.hpp"
#include "explore/marking/marking_store.hpp"
#include "explore/marking/stopping_chain.hpp"

namespace vesk::marking {

// The cells of the coverability construction that the step reads and writes.
struct CoverabilityCells {
  std::int32_t threshold = 0;  // n of -Cm n; 0 under -C
  bool bounded = true;         // cleared once a successor strictly covers a state on its path
};

class CoverabilityPath {
 public:
  struct Outcome {
    // The state with the successor's final marking, on the path or
    // stored elsewhere; none when the marking is new.
    StateIndex equal = no_state;
    // The successor was accelerated: its marking is words(), in the
    // graph's layout (which may have widened for it).
    bool changed = false;
  };

  // Successor i of s, whose words (in the graph's layout) are `words` and
  // key `key` (or null), walked over s's chain: the one gathered for s's
  // successors when `gathered` says so and it is still in this layout (i
  // indexes the gathered successors), else the chain held anew. A strict
  // covering clears cells.bounded.
  Outcome step(MarkingGraph& graph, MarkingStore& store, StoppingChain& chain, StateIndex s, std::size_t i,
               const std::uint32_t* words, const std::uint32_t* key, bool gathered, CoverabilityCells& cells);

  const std::uint32_t* words() const { return successor_.data(); }

 private:
  // The summary of the successor held that a chain state must be within to
  // be strictly covered by it.
  void bound_successor(const MarkingLayout& layout, std::uint64_t tokens);
  // Whether chain position k is strictly covered by the successor held.
  bool strictly_covered(const MarkingGraph& graph, StoppingChain& chain, std::uint32_t k) const;
  // Accelerates the successor against chain position k; false when no
  // place grew into omega (under -Cm n a covering may leave every count).
  // An omega in narrow lanes widens the graph, and the chain is held again.
  bool accelerate(MarkingGraph& graph, StoppingChain& chain, StateIndex s, std::uint32_t k, std::int32_t threshold);

  // The successor's words: those handed to step() until it is
  // accelerated, then successor_.
  const std::uint32_t* successor_words_ = nullptr;
  std::vector<std::uint32_t> successor_;
  std::uint64_t most_tokens_ = 0;  // fewer than this, where the successor has no omega
  std::uint64_t marked_ = 0;
  std::vector<std::int32_t> covered_counts_;
  std::vector<std::int32_t> counts_;
};

}  // namespace vesk::marking
