/*
 * Works on runs of cells sorted by ascending place: copying them into a dense array, ordering
 * them, adding and subtracting them, and packing them into one flat array. The two-run operations
 * walk both inputs forward together, so they rely on the ascending order and take time linear in
 * the input lengths. The bounded addition reports a count that is too large by returning its
 * place, while the plain sums throw. A separate part measures the process's CPU time and spaces
 * out the clock reads behind the time limit.
 */
#include "net/marking.hpp"

#include <sys/resource.h>

#include <limits>
#include <new>

#include "net/failures.hpp"

namespace vesk {

MarkingWorkspace make_marking_workspace(std::int32_t place_count) {
  return MarkingWorkspace{place_count, DenseMarking(static_cast<std::size_t>(place_count), 0)};
}

// Fills the gaps between cells with zeros as it goes, so each entry below place_count is written
// once and nothing survives from the previous marking. With four places, the cells (1, 2) and (3,
// -1) give 0, 2, 0, -1.
void load_dense_marking(MarkingWorkspace& workspace, SparseMarkingView marking) {
  const auto m = static_cast<std::size_t>(workspace.place_count);
  if (workspace.dense.size() < m) workspace.dense.resize(m);
  TokenCount* dense = workspace.dense.data();
  std::size_t position = 0;
  for (const MarkingCell& cell : marking) {
    const auto place = static_cast<std::size_t>(cell.place);
    // position is one past the last place written, so this also rejects a repeated or descending
    // place, which would otherwise leave earlier entries wrong.
    if (cell.place < 0 || place >= m || place < position) {
      throw InternalError("marking cell outside the net's places, please report it");
    }
    for (; position < place; ++position) dense[position] = 0;
    dense[place] = cell.count;
    position = place + 1;
  }
  for (; position < m; ++position) dense[position] = 0;
}

// ---------------------------------------------------------------------------

namespace {

// Omega is stored as -1, below every ordinary count, so a bare small <= large would let 0 cover
// omega.
constexpr bool count_covers(TokenCount small, TokenCount large) {
  return large == omega_count || (small != omega_count && small <= large);
}

// Whether every cell of a is matched on its place in b by a count covering it;
// cells of b on places a lacks are skipped.
bool covering_test(SparseMarkingView a, SparseMarkingView b) {
  // Both runs ascend, so j moves forward only and the test stays linear.
  std::size_t j = 0;
  for (const MarkingCell& cell : a) {
    while (j < b.size() && b[j].place < cell.place) ++j;
    if (j == b.size() || b[j].place != cell.place) return false;
    if (!count_covers(cell.count, b[j].count)) return false;
    ++j;
  }
  return true;
}

}  // namespace

// One index serves both runs because the loop goes on only while the cells are equal. Equal cells
// cover each other, so at the first difference the order is settled and just the remaining cells
// need a covering test.
MarkingComparison compare_markings(SparseMarkingView a, SparseMarkingView b) {
  std::size_t i = 0;
  for (;; ++i) {
    if (i == a.size()) return {true, i == b.size() ? MarkingOrder::equal : MarkingOrder::less};
    // a still has a cell here and b has none left to match it.
    if (i == b.size()) return {false, MarkingOrder::greater};
    const MarkingCell x = a[i];
    const MarkingCell y = b[i];
    // Later cells of b lie on still larger places, so nothing in b can match x.
    if (x.place < y.place) return {false, MarkingOrder::greater};
    // The cell y is on a place a lacks, so it is skipped, while x itself is still unmatched and
    // stays in the test. For a = (2, 1) and b = (1, 5), (2, 3) the result is less and covered.
    if (y.place < x.place) return {covering_test(a.subspan(i), b.subspan(i + 1)), MarkingOrder::less};
    if (y.count < x.count) {
      // Only an omega in b can still cover a larger count of a.
      const bool covered = y.count == omega_count && covering_test(a.subspan(i + 1), b.subspan(i + 1));
      return {covered, MarkingOrder::greater};
    }
    if (x.count < y.count) {
      // Here y is above x and so cannot be omega, which means an omega in x is left uncovered: (1,
      // -1) against (1, 4) is less but not covered.
      const bool covered = x.count != omega_count && covering_test(a.subspan(i + 1), b.subspan(i + 1));
      return {covered, MarkingOrder::less};
    }
  }
}

// Has to agree with compare_markings on every pair, or stores using one and the other would sort
// the same markings differently.
MarkingOrder compare_marking_order(SparseMarkingView a, SparseMarkingView b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const MarkingCell x = a[i];
    const MarkingCell y = b[i];
    if (x.place != y.place) return x.place < y.place ? MarkingOrder::greater : MarkingOrder::less;
    if (x.count != y.count) return x.count < y.count ? MarkingOrder::less : MarkingOrder::greater;
  }
  if (a.size() == b.size()) return MarkingOrder::equal;
  return a.size() < b.size() ? MarkingOrder::less : MarkingOrder::greater;
}

// ---------------------------------------------------------------------------

namespace {

// Callers compute in 64 bits, where the sum, difference or negation of 32-bit counts cannot
// overflow, and narrow the result here.
TokenCount checked_count(std::int64_t value, PlaceIndex place) {
  if (value < std::numeric_limits<TokenCount>::min() || value > std::numeric_limits<TokenCount>::max()) {
    throw CountOverflow{place};
  }
  return static_cast<TokenCount>(value);
}

}  // namespace

// out is cleared before the inputs are read, so a and b must not be views of it. The cells (0, 2),
// (3, 1) plus (3, -1), (5, 4) give (0, 2), (5, 4).
void merge_sparse_sum(SparseMarkingView a, SparseMarkingView b, SparseMarking& out) {
  out.clear();
  out.reserve(a.size() + b.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].place < b[j].place) {
      out.push_back(a[i++]);
    } else if (b[j].place < a[i].place) {
      out.push_back(b[j++]);
    } else {
      const PlaceIndex place = a[i].place;
      const TokenCount sum = checked_count(std::int64_t{a[i].count} + b[j].count, place);
      if (sum != 0) out.push_back({place, sum});
      ++i;
      ++j;
    }
  }
  // At least one of the two tails is empty, so appending both keeps the places ascending.
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

SparseMarking merge_sparse_sum(SparseMarkingView a, SparseMarkingView b) {
  SparseMarking out;
  merge_sparse_sum(a, b, out);
  return out;
}

// The result is the change that leads from a to b: merging it into a with merge_sparse_sum gives b
// again.
SparseMarking sparse_difference(SparseMarkingView a, SparseMarkingView b) {
  SparseMarking out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    // Once b is used up, the loop condition guarantees that a has a cell left, so a[i] may be
    // read.
    if (j == b.size() || (i < a.size() && a[i].place < b[j].place)) {
      // Widening comes before the negation because the lowest 32-bit value has no 32-bit negative;
      // that case ends in CountOverflow.
      out.push_back({a[i].place, checked_count(-std::int64_t{a[i].count}, a[i].place)});
      ++i;
    } else if (i == a.size() || b[j].place < a[i].place) {
      out.push_back(b[j++]);
    } else {
      const PlaceIndex place = a[i].place;
      const TokenCount difference = checked_count(std::int64_t{b[j].count} - a[i].count, place);
      if (difference != 0) out.push_back({place, difference});
      ++i;
      ++j;
    }
  }
  return out;
}

namespace {

// The merge of add_marking_delta_bounded through pointers: out holds at
// least delta.size() + marking.size() cells; `size` is set on success.
// Writing each cell and advancing only past a nonzero count keeps the loop
// free of push_back's capacity test and size update.
std::optional<PlaceIndex> merge_delta_bounded(SparseMarkingView delta, SparseMarkingView marking,
                                              TokenCount bound, MarkingCell* const out, std::size_t& size) {
  MarkingCell* o = out;
  const MarkingCell* m = marking.data();
  const MarkingCell* const m_end = m + marking.size();
  for (const MarkingCell& change : delta) {
    const PlaceIndex place = change.place;
    while (m != m_end && m->place < place) *o++ = *m++;
    // A place missing from the marking holds 0, so the change alone becomes its count.
    TokenCount before = 0;
    if (m != m_end && m->place == place) before = (m++)->count;
    TokenCount count = 0;
    // With a bound of 5, a count of 3 changed by 2 is accepted, and changed by 3 returns the
    // place. The delta ascends, so the first failure is on the lowest place.
    if (!add_count_bounded(before, change.count, bound, count)) return place;
    *o = MarkingCell{place, count};
    // A zero count leaves o where it is, and the next cell written replaces it.
    o += count != 0;
  }
  while (m != m_end) *o++ = *m++;
  size = static_cast<std::size_t>(o - out);
  return std::nullopt;
}

}  // namespace

// out must not hold the cells that delta or marking view, since it may be reallocated and is
// written while they are read. Shrinking it to size afterwards means a later call may have to
// initialise cells again, which the MarkingBuffer overload avoids.
std::optional<PlaceIndex> add_marking_delta_bounded(SparseMarkingView delta, SparseMarkingView marking,
                                                    TokenCount marking_bound, SparseMarking& out) {
  const std::size_t most = delta.size() + marking.size();
  if (out.size() < most) out.resize(most);
  std::size_t size = 0;
  const auto failed = merge_delta_bounded(delta, marking, successor_count_bound(marking_bound), out.data(), size);
  if (!failed) out.resize(size);
  return failed;
}

std::optional<PlaceIndex> add_marking_delta_bounded(SparseMarkingView delta, SparseMarkingView marking,
                                                    TokenCount marking_bound, MarkingBuffer& out) {
  const std::size_t most = delta.size() + marking.size();
  if (out.cells.size() < most) out.cells.resize(most);
  return merge_delta_bounded(delta, marking, successor_count_bound(marking_bound), out.cells.data(), out.size);
}

// ---------------------------------------------------------------------------

namespace {

// The milliseconds are compared with the limit, the microseconds measure the gap between reads.
// Each part is truncated before adding, so 1.9 ms of user and 1.9 ms of system time give 2
// milliseconds but 3800 microseconds.
struct CpuTime {
  std::int64_t milliseconds = 0;  // user and system time, each in whole milliseconds
  std::int64_t microseconds = 0;
};

CpuTime process_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return std::int64_t{t.tv_sec} * 1000 + std::int64_t{t.tv_usec} / 1000;
  };
  const auto us = [](const timeval& t) { return std::int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
  return CpuTime{ms(usage.ru_utime) + ms(usage.ru_stime), us(usage.ru_utime) + us(usage.ru_stime)};
}

// Reads closer than the lower figure apart lengthen the interval, farther
// than the upper one shorten it; the cap bounds how far a sudden slowdown of
// the tests can carry the exploration past the limit.
constexpr std::int64_t reads_close_microseconds = 500;
// The limits are a factor of four apart, so at a steady pace one doubling or halving lands between
// them: 499 becomes 998, and 2001 becomes about 1000.
constexpr std::int64_t reads_far_microseconds = 2000;
constexpr std::uint32_t longest_interval = 1u << 16;

}  // namespace

std::int64_t process_cpu_milliseconds() { return process_cpu_time().milliseconds; }

TimeLimitContext start_time_limit(std::int32_t limit_seconds) {
  TimeLimitContext context;
  context.limit_seconds = limit_seconds;
  // Without a limit the clock is not read, and time_limit_expired returns before using the zero
  // start values.
  if (limit_seconds > 0) {
    const CpuTime now = process_cpu_time();
    context.start_milliseconds = now.milliseconds;
    context.last_read_microseconds = now.microseconds;
  }
  return context;
}

// Adjusts the mutable pacing fields through the const reference. With an interval of 8 and 300
// microseconds since the last read, the interval becomes 16.
bool read_time_limit_clock(const TimeLimitContext& context) {
  const CpuTime now = process_cpu_time();
  const std::int64_t since = now.microseconds - context.last_read_microseconds;
  if (since < reads_close_microseconds && context.interval < longest_interval) {
    context.interval *= 2;
  } else if (since > reads_far_microseconds && context.interval > 1) {
    context.interval /= 2;
  }
  context.last_read_microseconds = now.microseconds;
  // This call counts as one test of the interval, so an interval of 16 lets 15 tests pass before
  // the next read.
  context.countdown = context.interval - 1;
  return time_limit_reached(context.limit_seconds, now.milliseconds - context.start_milliseconds);
}

// ---------------------------------------------------------------------------

MarkingId MarkingArena::add(SparseMarkingView marking) {
  const std::size_t end = cells_.size() + marking.size();
  // Both limits are tested before anything is appended, so reaching one leaves the arena
  // unchanged.
  if (end > std::numeric_limits<std::uint32_t>::max() ||
      starts_.size() > std::numeric_limits<MarkingId>::max()) {
    throw std::bad_alloc();
  }
  // marking must not be a view into this arena, because a vector cannot insert a range of its own
  // elements.
  cells_.insert(cells_.end(), marking.begin(), marking.end());
  starts_.push_back(static_cast<std::uint32_t>(end));
  // starts_ holds one entry more than there are markings. Adding 3 cells and then 2 turns {0} into
  // {0, 3, 5} and returns ids 0 and 1.
  return static_cast<MarkingId>(starts_.size() - 2);
}

// Counts capacity, so memory reserved but not yet filled is included.
std::size_t MarkingArena::bytes() const {
  return cells_.capacity() * sizeof(MarkingCell) + starts_.capacity() * sizeof(std::uint32_t);
}

void MarkingArena::clear() {
  cells_.clear();
  // The leading 0 must be restored, as get and size depend on it. Ids start from 0 again, so
  // earlier ones must be dropped.
  starts_.assign(1, 0);
}

}  // namespace vesk
