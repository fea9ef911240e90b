#pragma once
// The untimed half of a class successor: firing transition t of a class
// (marking M, enabled transitions T ascending) on sparse markings, and which
// transitions of T keep running through the firing.
//
// A transition u of T is persistent when u != t and u is enabled in M minus
// the consumption of t (and, while the net has inhibitor arcs, also in the
// new marking). Every other element of T is disabled (t among them unless it
// stays enabled in M minus its own consumption); the transitions enabled in
// the new marking that are t or not persistent are newly enabled.
//
// Markings are tested on the construction's dense work array; the results go
// into reused buffers, so a firing allocates nothing once they have grown.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "modules/data_module.hpp"
#include "net/marking.hpp"

namespace vesk {
struct Net;
}

namespace vesk::classes {

struct FiringContext {
  bool inhibitor_arcs = false;  // some enabling condition carries a limit (not after -inh)
};

struct SparseFiring {
  std::vector<TransitionIndex> disabled;       // R, in T's order
  std::vector<TransitionIndex> newly_enabled;  // N, ascending
  // Work buffers.
  std::vector<TransitionIndex> staying;        // enabled in M minus t's consumption
  std::vector<TransitionIndex> enabled_after;  // enabled in M + change(t)
  SparseMarking successor;                     // M + change(t), unbounded
};

// L: the elements of T enabled in M minus t's consumption, in T's order;
// while the net has inhibitor arcs only those also enabled in M + change(t).
// t is in L when M holds enough tokens to fire it twice. Result in
// work.staying; uses work.successor and work.enabled_after.
void marking_minus_pre(const Net& net, SparseMarkingView marking, TransitionIndex t,
                       const FiringContext& context, MarkingWorkspace& workspace,
                       std::span<const TransitionIndex> transitions, SparseFiring& work);

// The data words of a firing from a data state: the module, the class's
// word and the word the action of the fired transition gave.
struct DataFiring {
  const DataModuleBinding* module = nullptr;
  DataWord before = 0;
  DataWord after = 0;
};

// The data words of firing t from the word `before`: the action runs here,
// once per firing (modules may count or allocate).
inline DataFiring data_firing(const DataModuleBinding& module, TransitionIndex t, DataWord before) {
  return DataFiring{&module, before, module.after(static_cast<std::size_t>(t), before)};
}

// Per fired transition t, the transitions whose enabling the firing can
// change: those with an input condition on a place that t consumes from
// (only they can leave M minus t's consumption), and those with a condition
// on a place whose count t changes (only they can change between M and
// M + change(t)). Both ascending; built once per net.
class FiringNeighbours {
 public:
  FiringNeighbours() = default;
  explicit FiringNeighbours(const Net& net);

  // Both kinds merged, ascending, each member with the kinds it comes from
  // (touched_changed, touched_consumed bits): the multi-enabled firing
  // walks them once.
  std::span<const TransitionIndex> touched(TransitionIndex t) const { return list(touched_, t); }
  std::span<const std::uint8_t> touched_sources(TransitionIndex t) const {
    const auto at = static_cast<std::size_t>(t);
    return {touched_sources_.data() + touched_.starts[at], touched_sources_.data() + touched_.starts[at + 1]};
  }
  static constexpr std::uint8_t touched_changed = 1;
  static constexpr std::uint8_t touched_consumed = 2;
  // The narrower lists of the enabled sets: the transitions that t's
  // consumption can disable (a lower bound on a place it takes from), and
  // those that the change of t can disable or enable (a lower bound on a
  // place it takes from or an inhibitor on one it adds to; the other way
  // round).
  std::span<const TransitionIndex> losing(TransitionIndex t) const { return list(losing_, t); }
  std::span<const TransitionIndex> losing_after(TransitionIndex t) const { return list(losing_after_, t); }
  std::span<const TransitionIndex> gaining(TransitionIndex t) const { return list(gaining_, t); }

 private:
  struct Lists {
    std::vector<std::uint32_t> starts;  // per transition, then the end
    std::vector<TransitionIndex> members;
  };
  static std::span<const TransitionIndex> list(const Lists& l, TransitionIndex t) {
    const auto at = static_cast<std::size_t>(t);
    return {l.members.data() + l.starts[at], l.members.data() + l.starts[at + 1]};
  }
  Lists touched_;
  std::vector<std::uint8_t> touched_sources_;
  Lists losing_;
  Lists losing_after_;
  Lists gaining_;
};

// R and N of firing t (an element of T) from M, into out.disabled and
// out.newly_enabled. No -b test: successor_marking, made first, has checked
// the successor (a count past the int32 range raises CountOverflow here).
// From a data state (`data` given) the transitions enabled afterwards are
// those whose guards also admit the new word, and a transition keeps running
// only when its guard admits the old word, the module declares it
// independent of t and it is enabled afterwards; each guard is asked once.
void fire_transition_sparse(const Net& net, const FiringContext& context, MarkingWorkspace& workspace,
                            std::span<const TransitionIndex> transitions, TransitionIndex t,
                            SparseMarkingView marking, SparseFiring& out, const DataFiring* data = nullptr);

// The same, from the enabled set of M: `enabled` is every transition whose
// input conditions hold in M, ascending, and T is a subset of it (for a plain
// class they are the same list). Only the transitions that `neighbours` names
// for t are tested again; the others keep their standing in M. Out as
// fire_transition_sparse makes it, except work.successor, which is only a
// work buffer. The workspace is left holding M. Raises CountOverflow for a
// count past the int32 range (the workspace is then unspecified).
void fire_transition_from_enabled(const Net& net, const FiringNeighbours& neighbours,
                                  const FiringContext& context, MarkingWorkspace& workspace,
                                  std::span<const TransitionIndex> transitions,
                                  std::span<const TransitionIndex> enabled, TransitionIndex t,
                                  SparseMarkingView marking, SparseFiring& out,
                                  const DataFiring* data = nullptr);

// The first half of fire_transition_from_enabled: out.staying (L) and
// out.enabled_after (the transitions enabled in M + change(t), ascending),
// each as the guards of a data firing leave it; L is then contained in the
// other list. out.disabled and out.newly_enabled are left as they were.
void list_firing_from_enabled(const Net& net, const FiringNeighbours& neighbours,
                              const FiringContext& context, MarkingWorkspace& workspace,
                              std::span<const TransitionIndex> transitions,
                              std::span<const TransitionIndex> enabled, TransitionIndex t,
                              SparseMarkingView marking, SparseFiring& out, const DataFiring* data = nullptr);

// The same with M already in the workspace's dense array, as the previous
// call left it: a class's firings load its marking once.
void list_firing_from_loaded(const Net& net, const FiringNeighbours& neighbours, const FiringContext& context,
                             MarkingWorkspace& workspace, std::span<const TransitionIndex> transitions,
                             std::span<const TransitionIndex> enabled, TransitionIndex t, SparseFiring& out,
                             const DataFiring* data = nullptr);

// fire_transition_from_enabled with M already in the workspace, as
// list_firing_from_loaded takes it (no data firing).
void fire_transition_from_loaded(const Net& net, const FiringNeighbours& neighbours,
                                 const FiringContext& context, MarkingWorkspace& workspace,
                                 std::span<const TransitionIndex> transitions,
                                 std::span<const TransitionIndex> enabled, TransitionIndex t,
                                 SparseFiring& out);

// M + change(t) into out. The lowest place whose count, touched by the
// change, exceeds the -b bound (when it is above 0) or the largest count a
// marking holds (out is then unspecified); the class rules test it before
// the timing, so a transition that cannot fire in time still reports the
// bound.
[[nodiscard]] std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking,
                                                          TransitionIndex t, TokenCount bound,
                                                          SparseMarking& out);
[[nodiscard]] std::optional<PlaceIndex> successor_marking(const Net& net, SparseMarkingView marking,
                                                          TransitionIndex t, TokenCount bound,
                                                          MarkingBuffer& out);

}  // namespace vesk::classes
