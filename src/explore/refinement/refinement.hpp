#pragma once
// The class refinement behind -U and -A: the strong state class graph is
// refined until every edge is atomic (every state of the edge's source
// class can fire its transition and lands in its target class), so that
// the graph preserves branching properties.
//
// The refinement walks the graph once (the first sweep), marking the edges
// whose source class a static deadline cuts, then takes the nodes from a
// work queue and checks their edges from their cursor: at the first edge
// that cuts its class, the class is split in two, the pieces enter the
// class store, the split node's predecessors have their edges into it
// rewritten towards the pieces they really reach, and the touched nodes
// are queued again. Every `rebuild_splits` splits the store is rebuilt
// from the nodes still reachable. -A (class inclusion) tracks the node of
// the initial class across splits and ends with `clean`, which settles the
// edges of that node; -U settles the edges of the initial node likewise.
//
// The refinement of a net with a data module is the same code over data
// states: a class holds the marking with the module's word, the store keys
// on both, the initial class leaves out the transitions whose guards refuse
// the initial word, and the transitions that keep running through a firing
// are decided with the module (fire_transition_u_data).
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "explore/classes/class_domains.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/classes/construction.hpp"
#include "explore/classes/firing_domain.hpp"
#include "explore/classes/initial_domain.hpp"
#include "explore/classes/sparse_firing.hpp"
#include "explore/refinement/edge_tests.hpp"
#include "explore/refinement/refinement_graph.hpp"
#include "graph/exploration_outcome.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}

namespace vesk::refinement {

struct RefinementSettings {
  bool inclusion = false;        // the -A form
  bool stats = false;            // -stats, -debug
  std::int32_t class_limit = 0;  // -c; 0: none
  std::uint32_t rebuild_splits = 40000;
  TokenCount marking_bound = 0;  // -b, tested when a data state fires; 0: none
  classes::FiringContext firing;
  classes::InitialClassSettings initial;  // -A: the initial class built again
};

// The counters of the statistics line.
struct ExploreUState {
  std::int64_t loops = 0;
  std::int32_t loop_batch = 0;
  std::int32_t splits_since_sweep = 0;
  std::int32_t splits_before_sweep = 0;
  std::int64_t checks = 0;
  std::int64_t fchecks = 0;
  std::int32_t dead_at_sweep = 0;
  std::int32_t live_count = 0;
  std::int64_t queued = 0;
};

// "L loops, S splits, C checks, F fchecks, N nodes, V live, Q queued".
void print_explore_u_statistics(std::ostream& err, const ExploreUState& s, std::int32_t nodes);

// Work buffers of fire_transition_u_data.
struct DataFiringScratch {
  classes::SparseFiring firing;
  SparseMarking successor;
};

// The transitions of a class of data state (word, marking) that keep running
// through the firing of t, into work.firing.staying in the order of
// `transitions`: those that marking_minus_pre keeps whose guards admit the
// word, that the module declares independent of t (candidate first) and that
// are enabled after the firing, guards admitting the new word. The action
// of t runs once. Returns the first place of the successor marking above
// `bound` (when above 0), before any call into the module.
std::optional<PlaceIndex> fire_transition_u_data(const Net& net, SparseMarkingView marking, DataWord word,
                                                 std::span<const TransitionIndex> transitions,
                                                 TransitionIndex t, TokenCount bound,
                                                 const classes::FiringContext& context,
                                                 MarkingWorkspace& workspace, DataFiringScratch& work);

template <classes::ClassState S>
class ClassRefinement {
 public:
  using Store = classes::ClassStore<classes::TimeBoundDomains>;
  static constexpr bool data_states = S == classes::ClassState::data;

  // The data instance refines a graph of data states.
  ClassRefinement(const Net& net, const RefinementSettings& settings, Store& store, RefinementGraph& graph,
                  std::ostream& err, TimeLimitContext time, bool& count_limit_reached);

  // Refines the graph rooted at the strong construction's initial class;
  // returns the root of the refined graph. `outcome` is completed, or the
  // limit that stopped the refinement.
  // A data state's firing past -b ends it with the marking-bound outcome, a
  // time bound leaving its 30 bits with the outcome other after its message.
  ClassIndex run(ClassIndex strong_root, ExplorationOutcome& outcome);

  const ExploreUState& state() const { return state_; }
  // The classes created so far (the "nodes" figure).
  std::int32_t nodes() const { return store_.creation_counter() + 1; }

  // The steps, open for the tests.
  // The pieces of n's class when an edge cuts it (then in pieces()).
  bool check_node_u(ClassIndex n);
  const SplitPieces& pieces() const { return pieces_; }
  // Splits n into pieces(); touched() and created() then hold the nodes to queue.
  void refine_classes_u(ClassIndex n);
  const std::vector<ClassIndex>& touched() const { return touched_; }
  const std::vector<ClassIndex>& created() const { return created_; }
  // Every edge of n with a target is tested once more and kept or dropped.
  void settle_edges(ClassIndex n);

 private:
  void first_sweep(ClassIndex root);
  void rebuild(ClassIndex root);
  void end_sweep();
  void print_statistics();
  bool pop(ClassIndex& n);
  void enqueue_back(ClassIndex n);
  void enqueue_front(ClassIndex n);
  bool limit_reached();
  ClassIndex find_initial_class(ClassIndex n);
  // The transitions of s's class that stay enabled through t, into persistent_.
  void persistent(ClassIndex s, TransitionIndex t);
  // The root of the refined graph: under -A the live class standing for the
  // initial one, under -U the strong root.
  ClassIndex live_root(ClassIndex root, ClassIndex strong_root);
  // The end of the run: the edges of the live root's graph settled.
  ClassIndex finish(ClassIndex root, ClassIndex strong_root);
  // A fresh expansion of s's domain.
  void expand(ClassIndex s, FiringDomain& out);
  bool edge_holds(ClassIndex source, TransitionIndex t, ClassIndex target);
  void visit_reset();

  const Net& net_;
  RefinementSettings settings_;
  Store& store_;
  RefinementGraph& g_;
  std::ostream& err_;
  TimeLimitContext time_;
  bool& count_limit_reached_;
  ExploreUState state_;

  // The work queue: the front list (its head at the back of the vector) and
  // the back list (in the order of appending).
  std::vector<ClassIndex> front_;
  std::vector<ClassIndex> back_;

  MarkingWorkspace workspace_;
  classes::SparseFiring firing_;
  DataFiringScratch data_firing_;
  std::vector<TransitionIndex> persistent_;
  std::vector<TransitionIndex> staying_;
  FiringDomain current_;
  FiringDomain target_;
  FiringDomain source_copy_;
  RestrictScratch restrict_;
  SplitPieces pieces_;
  classes::PackedBuffer packed_[2];
  classes::PackedDomain piece_domains_[2];
  SparseMarking marking_;
  std::vector<TransitionIndex> transitions_;
  std::vector<RefinedEdge> edge_scratch_;
  std::vector<ClassIndex> touched_;
  std::vector<ClassIndex> created_;
  std::vector<ClassIndex> outcome_nodes_;
  std::vector<ClassIndex> predecessors_;
  std::vector<ClassIndex> list_scratch_;
  std::vector<std::uint8_t> visited_;
  std::vector<ClassIndex> walk_;
  classes::InitialClassScratch initial_;
};

using Refinement = ClassRefinement<classes::ClassState::marking>;
using DataRefinement = ClassRefinement<classes::ClassState::data>;

}  // namespace vesk::refinement
