#pragma once
// What can happen in an essential state, and where it leads. A state is a
// marking M, its enabled transitions E (ascending) and one integer clock c_i
// per element of E: how long E[i] has been enabled, capped at its static
// lower bound when its interval is unbounded above (waiting longer changes
// nothing, so states that differ only by longer waiting are one state).
//
// For E[i] with static interval [lo_i, hi_i] (bounds read by their value,
// open or not) its earliest delay is max(lo_i - c_i, 0) and, with an upper
// bound, its remaining time hi_i - c_i (a negative one counts as none).
//
// -D: a move (t, d) lets d units pass and fires t; d runs from t's earliest
// delay to the state's deadline, the smallest remaining time (or, when no
// enabled transition has an upper bound, the largest earliest delay).
// -F: a step fires one transition that can fire now, or lets time pass:
// the earliest delay a of the state when nothing can fire yet (one unit
// under -F1), else one unit, offered unless some transition has reached its
// upper bound.
//
// With priorities a transition is withheld by one of priority over it (and
// under "IPTPN" by one that disables it) that can fire with the same delay
// (-D) or now (-F); delays are never withheld.
//
// Everything writes into reused buffers; nothing allocates once they have
// grown. An infinite bound where a value is needed raises Undef.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "explore/classes/sparse_firing.hpp"
#include "explore/essential/essential_graph.hpp"
#include "net/marking.hpp"
#include "net/time_bound.hpp"

namespace vesk {
struct Net;
}

namespace vesk::essential {

// The state whose moves or successor are computed. A stored state names
// itself, so that the moves firing one transition after several delays
// share the firing's untimed half.
struct TimedView {
  std::span<const std::int32_t> clocks;
  std::span<const TransitionIndex> enabled;
  SparseMarkingView marking;
  StateIndex state = no_state;
  DataWord data = 0;  // a data state's word
};

// The static bounds of every transition by value, read from the net once.
// A bound of infinite magnitude is kept as such and raises Undef when its
// value is asked for, as reading it from the net would.
class StaticBoundTable {
 public:
  explicit StaticBoundTable(const Net& net);
  std::int32_t lower(TransitionIndex t) const {
    const Entry& e = entries_[static_cast<std::size_t>(t)];
    if (!e.lower_finite) throw Undef{};
    return e.lower;
  }
  bool bounded(TransitionIndex t) const { return entries_[static_cast<std::size_t>(t)].bounded; }
  // Only when bounded.
  std::int32_t upper(TransitionIndex t) const {
    const Entry& e = entries_[static_cast<std::size_t>(t)];
    if (!e.upper_finite) throw Undef{};
    return e.upper;
  }
  // A running clock c of t after d more units: c + d, capped at the lower
  // bound when the interval has no upper bound.
  std::int32_t grown(TransitionIndex t, std::int32_t c, std::int32_t d) const {
    const auto g = static_cast<std::int32_t>(std::int64_t{c} + d);
    if (caps_defined_) return std::min(caps_[static_cast<std::size_t>(t)], g);
    if (bounded(t)) return g;
    const std::int32_t lo = lower(t);
    return lo < g ? lo : g;
  }

 private:
  struct Entry {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    bool lower_finite = true;
    bool bounded = false;
    bool upper_finite = true;
  };
  std::vector<Entry> entries_;
  // Per transition the most its clock grows to: the lower bound without an
  // upper bound, else the largest int32; only when every such lower bound
  // is finite.
  std::vector<std::int32_t> caps_;
  bool caps_defined_ = true;
};

struct MoveSettings {
  bool priorities = false;        // the net has priorities
  bool disabling_blocks = false;  // "IPTPN": the "-o " relation withholds too
  bool unit_delays = false;       // -F1
  const StaticBoundTable* bounds = nullptr;  // the net's, to save reading them again
};

// u withholds t: row t of the "> " relation names u, or, with
// disabling_blocks, row t of the "-o " relation does. Rows may be empty.
bool withholds(const Net& net, TransitionIndex t, TransitionIndex u, bool disabling_blocks);

// One enabled transition of a -F state with its earliest delay.
struct WindowEntry {
  TransitionIndex transition = 0;
  std::int32_t earliest = 0;
  friend bool operator==(const WindowEntry&, const WindowEntry&) = default;
};

struct StepWindow {
  std::vector<WindowEntry> entries;  // in enabled order
  std::int32_t a = 0;                // the smallest earliest delay
  std::optional<std::int32_t> b;     // the smallest remaining time
};

void step_window(std::span<const TransitionIndex> enabled, std::span<const std::int32_t> clocks,
                 const Net& net, StepWindow& out);
// The transitions whose earliest delay is 0, in window order.
void immediate_transitions(const StepWindow& window, std::vector<TransitionIndex>& out);

struct MoveScratch {
  std::vector<std::int32_t> earliest;
  std::vector<std::int32_t> withheld_from;
  StepWindow window;
  std::vector<TransitionIndex> immediate;
};

// -D: grouped by transition in enabled order, each group by increasing delay.
void essential_moves(const Net& net, const TimedView& state, const MoveSettings& settings,
                     MoveScratch& scratch, std::vector<EssentialMove>& out);
// -F and -F1: the delay step first when there is one, then the transitions.
void essential_moves(const Net& net, const TimedView& state, const MoveSettings& settings,
                     MoveScratch& scratch, std::vector<EssentialStep>& out);

struct SuccessorSettings {
  classes::FiringContext firing;
  TokenCount marking_bound = 0;  // -b; 0: none
  // The data module whose guards and actions a firing from a data state
  // obeys; null for markings.
  const DataModuleBinding* module = nullptr;
  // For markings: the transitions each firing may enable or disable, so that
  // a firing tests only those again; null to test every transition.
  const classes::FiringNeighbours* neighbours = nullptr;
};

// The successor's parts, valid until the next call with this scratch.
struct SuccessorScratch {
  SparseMarking marking;
  std::vector<TransitionIndex> enabled;
  std::vector<std::int32_t> clocks;
  DataWord data = 0;  // the successor's word, for a data state
  // The stored state and transition whose firing the untimed parts
  // (marking, word, enabled, origins) hold; none when they hold no firing.
  StateIndex fired_state = no_state;
  TransitionIndex fired_transition = -1;
  // Work buffers.
  classes::SparseFiring firing;
  std::vector<std::int32_t> disabled_positions;
  std::vector<std::int32_t> persistent_positions;
  std::vector<TransitionIndex> persistent;
  std::vector<std::optional<std::int32_t>> origins;
};

// For each transition of `successor` (the ascending merge of the persistent
// transitions and the newly enabled ones): its position in the old enabled
// list when it is persistent, none when it is newly enabled.
void clock_origins(std::span<const TransitionIndex> successor, std::span<const TransitionIndex> persistent,
                   std::span<const std::int32_t> persistent_positions,
                   std::vector<std::optional<std::int32_t>>& out);

// Lets d units pass, then fires t (an enabled transition of the state):
// persistent transitions keep their clocks grown by d (capped), newly
// enabled ones (t too, when it is enabled again) start at 0. The place
// whose count passes -b, if any (the scratch is then unspecified; t's
// action has not run). The untimed half is reused when the scratch holds
// t's firing from the same stored state (and, from a data state, the action
// answered the same word: it runs once per call).
[[nodiscard]] std::optional<PlaceIndex> fire_after_delay(const Net& net, const TimedView& state,
                                                         TransitionIndex t, std::int32_t d,
                                                         const SuccessorSettings& settings,
                                                         MarkingWorkspace& workspace,
                                                         SuccessorScratch& scratch);
// The clocks after letting d units pass and firing a transition whose
// untimed half is known: `successor` the successor's enabled transitions,
// bit j % 32 of persistent[j / 32] set when state.enabled[j] keeps running
// (its clock grows by d, capped); every other transition starts at 0.
void clocks_after_firing(const StaticBoundTable& bounds, const TimedView& state,
                         std::span<const TransitionIndex> successor, const std::uint32_t* persistent,
                         std::int32_t d, std::vector<std::int32_t>& out);
// The clocks after d units without a firing.
void clocks_after_delay(const StaticBoundTable& bounds, const TimedView& state, std::int32_t d,
                        std::vector<std::int32_t>& out);

// Lets d units pass without firing: every clock grows by d (capped); the
// word stays.
void let_time_pass(const Net& net, const TimedView& state, std::int32_t d, SuccessorScratch& scratch);

[[nodiscard]] std::optional<PlaceIndex> essential_successor(const Net& net, const TimedView& state,
                                                            const EssentialMove& move,
                                                            const SuccessorSettings& settings,
                                                            MarkingWorkspace& workspace,
                                                            SuccessorScratch& scratch);
[[nodiscard]] std::optional<PlaceIndex> essential_successor(const Net& net, const TimedView& state,
                                                            EssentialStep step,
                                                            const SuccessorSettings& settings,
                                                            MarkingWorkspace& workspace,
                                                            SuccessorScratch& scratch);

}  // namespace vesk::essential
