#pragma once
// Markings and the checks made on them while a state space is explored.
//
// A sparse marking is a run of (place, count) cells sorted by strictly
// ascending place, no count 0, a count of -1 standing for omega. The same cell
// form carries the other sparse vectors indexed by place (a transition's delta
// and pre). Operations read markings through SparseMarkingView (a span, so a
// stored marking is never copied to be looked at) and build into a caller's
// SparseMarking buffer, which hot loops reuse instead of allocating per
// successor. MarkingArena keeps millions of stored markings in one flat array.
//
// Transitions are tested on a dense copy: the construction's MarkingWorkspace.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "net/failures.hpp"

namespace vesk {

struct Net;

using PlaceIndex = std::int32_t;
using TokenCount = std::int32_t;
using TransitionIndex = std::int32_t;

inline constexpr TokenCount omega_count = -1;

// A count that would leave the int32 range when vectors are added (huge arc
// weights); the place is the first one met. Raised only on that overflow, never
// in a normal step, so it costs nothing on the hot path; the explorations
// report it and end the run.
struct CountOverflow {
  PlaceIndex place = 0;
};

struct MarkingCell {
  PlaceIndex place = 0;
  TokenCount count = 0;
  friend bool operator==(const MarkingCell&, const MarkingCell&) = default;
};

using SparseMarking = std::vector<MarkingCell>;
using SparseMarkingView = std::span<const MarkingCell>;

// An int32 count per place; omega stays -1.
using DenseMarking = std::vector<TokenCount>;

// A construction's scratch area for dense tests, overwritten by every expansion.
struct MarkingWorkspace {
  std::int32_t place_count = 0;
  DenseMarking dense;  // at least place_count entries
};

MarkingWorkspace make_marking_workspace(std::int32_t place_count);

// Writes the sparse marking into workspace.dense[0 .. place_count); places
// must lie below place_count (InternalError otherwise). Linear in
// place_count, no allocation.
void load_dense_marking(MarkingWorkspace& workspace, SparseMarkingView marking);

// ---------------------------------------------------------------------------
// Order of stored markings

enum class MarkingOrder : std::uint8_t { less = 0, equal = 1, greater = 2 };

struct MarkingComparison {
  bool covered = false;  // b covers a: every count of a is matched on its place in b
  MarkingOrder order = MarkingOrder::equal;
  friend bool operator==(const MarkingComparison&, const MarkingComparison&) = default;
};

// The order of a relative to b used by every marking-keyed store:
// lexicographic over the cell runs, a run that ends first is smaller, a cell on
// a smaller place is the greater cell, cells on one place compare their counts
// as signed integers. The covered flag tells whether b covers a, an omega
// count covering every count and being covered only by omega.
MarkingComparison compare_markings(SparseMarkingView a, SparseMarkingView b);

// The same order without the covering test, for stores that do not need it.
MarkingOrder compare_marking_order(SparseMarkingView a, SparseMarkingView b);

// ---------------------------------------------------------------------------
// Sums of sparse vectors

// a + b; places whose counts cancel are left out. Omega gets no special case.
// Raises CountOverflow when a sum leaves the int32 range.
SparseMarking merge_sparse_sum(SparseMarkingView a, SparseMarkingView b);
void merge_sparse_sum(SparseMarkingView a, SparseMarkingView b, SparseMarking& out);

// b - a; places whose counts cancel are left out, a place only in a appears
// with its count negated. Raises CountOverflow like merge_sparse_sum.
SparseMarking sparse_difference(SparseMarkingView a, SparseMarkingView b);

// The largest count a marking holds. Every construction that fires
// transitions checks each successor count against it, so that no count ever
// wraps: a count above it ends the exploration as the -b limit does, as if -b
// were this count.
inline constexpr TokenCount largest_count = std::numeric_limits<TokenCount>::max();

// The bound of a successor count: the -b cell when it is above 0, else the
// largest count.
constexpr TokenCount successor_count_bound(TokenCount marking_bound) {
  return marking_bound > 0 ? marking_bound : largest_count;
}

// count + change into sum; false (sum unspecified) when the sum is above
// bound (a successor_count_bound) or outside the int32 range: it never
// wraps. It runs for every changed place of every successor, hence the
// overflow flag of the addition and no optional.
constexpr bool add_count_bounded(TokenCount count, TokenCount change, TokenCount bound, TokenCount& sum) {
  return !__builtin_add_overflow(count, change, &sum) && sum <= bound;
}

// marking + delta into out, checking every count that changes with
// add_count_bounded against successor_count_bound(marking_bound) (the -b cell;
// 0 or less checks the largest count only). Returns the lowest place whose
// new count fails the check, and then leaves out unspecified; a count equal
// to the bound is accepted, unchanged places are not checked.
[[nodiscard]] std::optional<PlaceIndex> add_marking_delta_bounded(SparseMarkingView delta,
                                                                  SparseMarkingView marking,
                                                                  TokenCount marking_bound,
                                                                  SparseMarking& out);

// A marking written in place, firing after firing: the cells only grow, so
// that once warm no firing resizes or initialises them; the first `size`
// are the marking.
struct MarkingBuffer {
  SparseMarking cells;
  std::size_t size = 0;
  SparseMarkingView view() const { return {cells.data(), size}; }
};

// add_marking_delta_bounded into a buffer (out.size set only on success).
[[nodiscard]] std::optional<PlaceIndex> add_marking_delta_bounded(SparseMarkingView delta,
                                                                  SparseMarkingView marking,
                                                                  TokenCount marking_bound,
                                                                  MarkingBuffer& out);

// ---------------------------------------------------------------------------
// Enabling (needs the conditions of the analysed net)

// Expands the marking into the workspace and tests transition t's stopwatch
// conditions on it; the dense copy stays in the workspace for the caller.
bool expand_sparse_marking(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                           TransitionIndex t);

// The enabled transitions in ascending order, into out (cleared first).
void list_enabled_transitions_plain(const Net& net, MarkingWorkspace& workspace, SparseMarkingView marking,
                                    std::vector<TransitionIndex>& out);
std::vector<TransitionIndex> list_enabled_transitions_plain(const Net& net, MarkingWorkspace& workspace,
                                                            SparseMarkingView marking);

// The -m and -en cells; 0 or less means no limit.
struct EnablingLimits {
  std::int32_t multienabledness = 0;
  std::int32_t min_enabled = 0;
};

enum class EnablingStatus : std::uint8_t {
  ok,
  multienabledness_overflow,  // a transition's enabling degree is above -m
  too_few_enabled,            // fewer enabled transitions than -en
};

struct EnablingOutcome {
  EnablingStatus status = EnablingStatus::ok;
  TransitionIndex transition = -1;  // for multienabledness_overflow: the highest such index
  friend bool operator==(const EnablingOutcome&, const EnablingOutcome&) = default;
};

// list_enabled_transitions_plain with the -m and -en limits. On a limit
// outcome out holds no usable list.
[[nodiscard]] EnablingOutcome list_enabled_transitions(const Net& net, const EnablingLimits& limits,
                                                       MarkingWorkspace& workspace, SparseMarkingView marking,
                                                       std::vector<TransitionIndex>& out);

// ---------------------------------------------------------------------------
// The -t limit

// User plus system CPU time of the process, in milliseconds.
std::int64_t process_cpu_milliseconds();

struct TimeLimitContext {
  std::int32_t limit_seconds = 0;       // the -t cell; 0 or less means none
  std::int64_t start_milliseconds = 0;  // process_cpu_milliseconds() when the construction began
  // Reading the clock costs a system call, which on a test before every
  // successor would cost more than the exploration. It is read on every
  // `interval`-th test only, the interval adapting so that reads fall about a
  // millisecond of CPU time apart; which test sees the limit is not
  // observable beyond that time.
  mutable std::uint32_t countdown = 0;
  mutable std::uint32_t interval = 1;
  mutable std::int64_t last_read_microseconds = 0;
};

TimeLimitContext start_time_limit(std::int32_t limit_seconds);

// True once elapsed CPU milliseconds reach limit_seconds * 1000 (in 64 bits).
constexpr bool time_limit_reached(std::int32_t limit_seconds, std::int64_t elapsed_milliseconds) {
  return limit_seconds > 0 && elapsed_milliseconds >= static_cast<std::int64_t>(limit_seconds) * 1000;
}

// Reads the clock for time_limit_expired and sets the next interval.
bool read_time_limit_clock(const TimeLimitContext& context);

// Reads the CPU timer only when a limit is set, and then only now and again;
// inline, since the constructions call it before every successor.
inline bool time_limit_expired(const TimeLimitContext& context) {
  if (context.limit_seconds <= 0) return false;
  if (context.countdown > 0) {
    --context.countdown;
    return false;
  }
  return read_time_limit_clock(context);
}

// ---------------------------------------------------------------------------
// Compact storage for the markings of a construction

using MarkingId = std::uint32_t;

// All markings of one construction in one flat cell array with 32-bit starts:
// 8 bytes per cell plus 4 per marking, no allocation per marking. A view is
// valid until the next add.
class MarkingArena {
 public:
  MarkingId add(SparseMarkingView marking);
  SparseMarkingView get(MarkingId id) const {
    return SparseMarkingView(cells_).subspan(starts_[id], starts_[id + 1] - starts_[id]);
  }
  std::size_t size() const { return starts_.size() - 1; }
  std::size_t bytes() const;
  void clear();

 private:
  std::vector<MarkingCell> cells_;
  std::vector<std::uint32_t> starts_{0};
};

}  // namespace vesk
