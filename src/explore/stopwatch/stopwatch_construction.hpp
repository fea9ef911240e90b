#pragma once
// The stopwatch class constructions: a class is a marking, its enabled
// transitions and a polyhedron of the polyhedra library over their firing
// times (-W, -Ws) or their clocks (-S, -Ss). They plug into the class
// explorers and the class store as the other class constructions do; the
// library computes every polyhedron, the construction the marking and the
// transition sets the library is given:
//   F  the transitions of the class suspended in its marking (a stopwatch
//      condition fails): their clocks stand still;
//   R  the fired transition and those its firing disables;
//   N  the newly enabled transitions;
//   H  (-S, -Ss) the active transitions with priority over the fired one.
// The instance for nets with a data module keys its classes on the data
// state: a transition whose guard refuses the class's word is left out of a
// new class, and a class's transition refused by the guard stands still as a
// suspended one does; the action of the fired transition, run once per
// firing, gives the successor's word, and the module decides which
// transitions keep running.
#include <cstdint>
#include <ostream>
#include <vector>

#include "explore/classes/class_explorer.hpp"
#include "explore/classes/class_graph.hpp"
#include "explore/classes/class_store.hpp"
#include "explore/classes/construction.hpp"
#include "explore/classes/initial_domain.hpp"
#include "explore/classes/sparse_firing.hpp"
#include "explore/stopwatch/polyhedron_domains.hpp"
#include "graph/exploration_outcome.hpp"
#include "modules/polyhedra_library.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::stopwatch {

enum class Flavour : std::uint8_t { W, S };  // firing times, clock space

struct StopwatchSettings {
  classes::InitialClassSettings initial;
  classes::FiringContext firing;
  TokenCount marking_bound = 0;  // -b; 0: none
  bool priorities = false;       // the net's "> " relation is in force (-S, -Ss)
};

StopwatchSettings stopwatch_settings(const options::OptionCells& options);

using StopwatchStore = classes::ClassStore<PolyhedronDomains>;

// Pre: polyhedra_entries() holds the bound library.
template <Flavour V, classes::ClassState S = classes::ClassState::marking>
class StopwatchConstruction {
 public:
  static constexpr bool data_states = S == classes::ClassState::data;

  // The data instance makes `graph` a graph of data states; it must be empty.
  StopwatchConstruction(const Net& net, const StopwatchSettings& settings,
                        const modules::PolyhedraEntries& lib, classes::ClassGraph& graph,
                        StopwatchStore& store);

  classes::ClassGraph& graph() { return graph_; }
  StopwatchStore& store() { return store_; }

  bool initial_class(classes::ClassInsertResult& r, ExplorationOutcome& outcome);
  classes::ClassStep successor(classes::ClassIndex c, std::int32_t t, classes::ClassIndex parent,
                               classes::ClassInsertResult& r, ExplorationOutcome& outcome);

 private:
  classes::ClassInsertResult insert(POLKA_poly p, SparseMarkingView marking, DataWord data,
                                    std::span<const TransitionIndex> transitions, classes::ClassIndex parent);
  // Whether x's guard admits the word of class c (always in a plain net).
  bool admits(classes::ClassIndex c, TransitionIndex x) const;

  const Net& net_;
  StopwatchSettings settings_;
  const modules::PolyhedraEntries& lib_;
  classes::ClassGraph& graph_;
  StopwatchStore& store_;
  MarkingWorkspace workspace_;
  classes::InitialClassScratch initial_;
  classes::SparseFiring firing_;
  MarkingBuffer next_;
  // The lists handed to the library, [n, t1, ..., tn].
  std::vector<std::int32_t> e_, f_, r_, n_, h_;
  std::vector<TransitionIndex> leaving_;
  std::vector<TransitionIndex> successor_transitions_;
};

using WStopwatchConstruction = StopwatchConstruction<Flavour::W>;
using SStopwatchConstruction = StopwatchConstruction<Flavour::S>;

// The transitions of `transitions` whose clocks stand still in the state
// (marking, and the data word when `module` is given), in that order: those
// whose guard refuses the word (asked first) or that are suspended in the
// marking.
void suspended_transitions(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                           std::span<const TransitionIndex> transitions, std::vector<TransitionIndex>& out,
                           const DataModuleBinding* module = nullptr, DataWord data = 0);

}  // namespace vesk::stopwatch
