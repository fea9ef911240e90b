/*
 * Tests the integer-bound successor step, which fires one transition from a packed parent domain
 * and yields the packed domain of the transitions enabled afterwards, or nothing if the firing is
 * impossible. Hand-computed cases come first, then dynamic timing, then random domains on which
 * the step is compared with a plain difference-bound matrix and with two other routes to the same
 * result. The last test covers the helper that sorts successor transitions into persistent and
 * newly enabled ones. Parent domains are held as owned Packed copies, because a PackedDomain only
 * views its words.
 */
#include "explore/classes/domain_step_w.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "class_net_fixture.hpp"
#include "domain_fixtures.hpp"
#include "explore/classes/initial_domain.hpp"
#include "naive_domain.hpp"
#include "net/net.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;
using List = std::vector<TransitionIndex>;

// The packed initial domain of `transitions`, owned.
Packed initial(const Net& net, const List& transitions) {
  // Both locals end with this function, so the packed result has to be copied before returning.
  FiringDomain scratch;
  PackedBuffer buffer;
  Packed p = copy_of(Is_W(transitions, 0, net, {}, scratch, buffer));
  return p;
}

TEST(SuccessorDomainW, WorkedExamples) {
  const Net net = timed_net({interval(1, 4), interval(2, 6), interval(3, -1), interval(0, 2)});
  StepScratch scratch;
  FiringDomain d;

  // t0 [1,4] fires, t1 [2,6] stays: t1 gets [0,5]; t2 [3,w[ is newly enabled.
  const Packed k = initial(net, {0, 1});
  // The bounds of t1 come from the differences: 6 - 1 = 5 above, and 2 - 4 = -2 below, raised to 0
  // because t1 did not fire before t0.
  auto r = successor_domain_W(List{2}, k.view(), 0, net, List{0}, {}, 0, scratch);
  ASSERT_TRUE(r);
  EXPECT_EQ(List(r->transitions.begin(), r->transitions.end()), (List{1, 2}));
  expand_packed_domain(*r, d);
  EXPECT_EQ(d.lower, (Words{0, 3}));
  EXPECT_EQ(d.upper, (Words{5, inf}));
  EXPECT_TRUE(r->keys.empty());

  // t1 can fire first: table[0][1] = 4 - 2 >= 0; t0 is left in [0,2].
  r = successor_domain_W(List{}, k.view(), 1, net, List{1}, {}, 0, scratch);
  ASSERT_TRUE(r);
  // The upper bound 2 is the latest time of t0 less the earliest of t1, 4 - 2.
  expand_packed_domain(*r, d);
  EXPECT_EQ(d.lower, (Words{0}));
  EXPECT_EQ(d.upper, (Words{2}));

  // t3 [0,2] against t1 [2,6]: t1 may fire first (equality); against [3,w[
  // it may not.
  const Packed tight = initial(net, {1, 3});
  EXPECT_TRUE(successor_domain_W(List{}, tight.view(), 1, net, List{1}, {}, 0, scratch));
  const Packed late = initial(net, {2, 3});
  // Here t3 must fire by 2 while t2 cannot before 3: 2 - 3 = -1 is negative, so the step returns
  // no value.
  EXPECT_FALSE(successor_domain_W(List{}, late.view(), 2, net, List{2}, {}, 0, scratch));

  // A lone transition always fires; a successor with nothing enabled is empty.
  const Packed lone = initial(net, {2});
  r = successor_domain_W(List{}, lone.view(), 2, net, List{2}, {}, 0, scratch);
  ASSERT_TRUE(r);
  // An empty successor is still a result: r holds a domain of dimension 0, whereas a refused
  // firing leaves r without a value.
  EXPECT_EQ(r->dimension(), 0u);
  EXPECT_TRUE(r->bounds.empty());
  EXPECT_EQ(r->hash, 0u);

  // A persistent unbounded transition keeps +infinity; t0 fires no later
  // than it, so its lower bound 3 - 4 drops to 0.
  const Packed unbounded = initial(net, {0, 2});
  r = successor_domain_W(List{}, unbounded.view(), 0, net, List{0}, {}, 0, scratch);
  ASSERT_TRUE(r);
  expand_packed_domain(*r, d);
  EXPECT_EQ(d.lower, (Words{0}));
  EXPECT_EQ(d.upper, (Words{inf}));

  // The parent k holds only t0 and t1, so firing t3 is a caller's error and throws instead of
  // counting as not firable.
  EXPECT_THROW(successor_domain_W(List{}, k.view(), 3, net, List{}, {}, 0, scratch), InternalError);
}

// Adding the key shows which one the step passes: the fired t0's key 10 gives 10 and 20 below,
// while t1's own key 11 would give 11 and 21.
std::int32_t persist_double(DataWord, std::int32_t bound, std::int32_t key) { return 2 * bound + key; }

TEST(SuccessorDomainW, DynamicPersistentTransitions) {
  const Net net = timed_net({interval(1, 4), interval(2, 6), interval(3, -1)});
  // The flags and tables are indexed by transition: t0 is static, t1 has a function for
  // persisting, and t2 is dynamic with a null one.
  const std::vector<std::uint8_t> dynamic = {0, 1, 1};
  const std::vector<DynamicTiming::NewlyEnabledFunction> none(3, nullptr);
  const std::vector<DynamicTiming::PersistentFunction> persistent = {nullptr, persist_double, nullptr};
  const std::vector<std::int32_t> keys = {10, 11, 12};
  const DynamicTiming timing{dynamic, none, persistent, keys, nullptr};
  StepScratch scratch;
  FiringDomain d;

  // t1 persists through t0 (key 10): [0,5] becomes [2*0+10, 2*5+10].
  const Packed k = initial(net, {0, 1});
  const auto r = successor_domain_W(List{}, k.view(), 0, net, List{0}, timing, 0, scratch);
  ASSERT_TRUE(r);
  expand_packed_domain(*r, d);
  EXPECT_EQ(d.lower, (Words{10}));
  EXPECT_EQ(d.upper, (Words{20}));

  // t2 is dynamic without a function but unbounded: Undef.
  const Packed u = initial(net, {0, 2});
  EXPECT_THROW(successor_domain_W(List{}, u.view(), 0, net, List{0}, timing, 0, scratch), Undef);
}

// The step against the naive computation: intersect with x_t <= x_i, shift
// the persistent variables by x_t, drop the others, add the new intervals and
// close. Firability must agree with the emptiness of the intersection.
TEST(SuccessorDomainW, AgreesWithTheNaiveComputation) {
  // The fixed seed makes a failing round number reproducible.
  std::mt19937 rng(3);
  std::vector<TimeInterval> intervals;
  // Only t3 is unbounded here; t5, for example, gets [2,7] and t0 the single point [0,0].
  for (int t = 0; t < 7; ++t) intervals.push_back(interval(t % 3, t % 4 == 3 ? -1 : t % 3 + t));
  const Net net = timed_net(intervals);
  std::bernoulli_distribution third(1.0 / 3);
  StepScratch scratch;
  FiringDomain d, expected;
  PackedBuffer buffer;
  int fired = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    List parent;
    for (TransitionIndex t = 0; t < 7; ++t) {
      if (third(rng)) parent.push_back(t);
    }
    // With nothing enabled there is nothing to fire, and n - 1 below would wrap around.
    if (parent.empty()) continue;
    const std::size_t n = parent.size();
    const std::size_t p = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    const TransitionIndex t = parent[p];
    naive::Dbm m = naive::random_closed(rng, n);
    naive::to_domain(m, parent, d);
    // The copy is needed because d and buffer are used again, d already later in this round.
    const Packed k = copy_of(list_tight_domain_entries(d, buffer));

    List disabled, persistent;
    std::vector<std::size_t> old_positions;
    for (std::size_t i = 0; i < n; ++i) {
      const bool gone = third(rng);
      // The fired transition is never persistent, yet it is listed as disabled only in some
      // rounds. The step must drop its old variable either way.
      if (gone || i == p) {
        if (gone || third(rng)) disabled.push_back(parent[i]);
      } else {
        persistent.push_back(parent[i]);
        // Kept parallel to persistent, this gives each kept transition its index in the parent;
        // its matrix node is that index plus 1, as node 0 stands for time zero.
        old_positions.push_back(i);
      }
    }
    List fresh;
    for (TransitionIndex u = 0; u < 7; ++u) {
      // Only persistent transitions are excluded, so a disabled or just fired one may be newly
      // enabled at once and must then restart from its static interval.
      if (third(rng) && std::find(persistent.begin(), persistent.end(), u) == persistent.end()) {
        fresh.push_back(u);
      }
    }

    const auto r = successor_domain_W(fresh, k.view(), t, net, disabled, {}, 0, scratch);
    // Through the expanded table the step must give the packed step's words.
    StepScratch table_scratch;
    const TableTiming table(7);
    // The table route has its own scratch, so r, which is still read further down, shares no
    // working storage with it.
    ASSERT_TRUE(
        same_packed(successor_domain_W(fresh, k.view(), t, net, disabled, table.timing, 0, table_scratch), r))
        << "round " << round;
    // The same step from L and the enabled list after the firing.
    List staying, after;
    for (const TransitionIndex u : parent) {
      // When the fired transition is missing from disabled it remains in staying, so this variant
      // has to recognise it as fired by itself.
      if (std::find(disabled.begin(), disabled.end(), u) == disabled.end()) staying.push_back(u);
    }
    std::merge(fresh.begin(), fresh.end(), persistent.begin(), persistent.end(), std::back_inserter(after));
    StepScratch other;
    const auto from_lists =
        successor_domain_after<IntegerBounds>(staying, after, k.view(), t, net, {}, 0, other);
    ASSERT_TRUE(same_packed(from_lists, r)) << "round " << round;
    // An entry (a, b) bounds x_a - x_b from above, so this states x_t <= x_i for each i: the fired
    // transition comes first. For i = p it is trivially true.
    for (std::size_t i = 0; i < n; ++i) m.constrain(p + 1, i + 1, 0);
    const bool firable = m.close();
    ASSERT_EQ(r.has_value(), firable) << "round " << round;
    if (!firable) {
      ++refused;
      continue;
    }
    ++fired;
    List successor;
    std::merge(fresh.begin(), fresh.end(), persistent.begin(), persistent.end(),
               std::back_inserter(successor));
    ASSERT_EQ(List(r->transitions.begin(), r->transitions.end()), successor);
    naive::Dbm s(successor.size());
    for (std::size_t a = 0; a < successor.size(); ++a) {
      const auto kept = std::find(persistent.begin(), persistent.end(), successor[a]);
      if (kept == persistent.end()) {
        const TimeInterval& iv = net.intervals[static_cast<std::size_t>(successor[a])];
        // A lower bound is written as 0 - x <= -lower; a missing upper bound simply leaves its
        // entry infinite.
        s.constrain(0, a + 1, -bound_value(iv.lower));
        if (iv.upper) s.constrain(a + 1, 0, bound_value(*iv.upper));
        continue;
      }
      const std::size_t qa = old_positions[static_cast<std::size_t>(kept - persistent.begin())];
      // The new clock origin is the firing time, so the bounds of x_a - x_t become those of the
      // variable. With t0 [1,4] fired and t1 [2,6] kept, the entries are 5 and 0, that is [0,5].
      s.constrain(a + 1, 0, m.at(qa + 1, p + 1));
      s.constrain(0, a + 1, m.at(p + 1, qa + 1));
      for (std::size_t b = 0; b < successor.size(); ++b) {
        const auto other = std::find(persistent.begin(), persistent.end(), successor[b]);
        if (b == a || other == persistent.end()) continue;
        const std::size_t qb = old_positions[static_cast<std::size_t>(other - persistent.begin())];
        // Shifting both variables by x_t leaves their difference unchanged, so the old entry is
        // carried over. Pairs with a newly enabled transition get no entry of their own and are
        // bounded by the closure alone.
        s.constrain(a + 1, b + 1, m.at(qa + 1, qb + 1));
      }
    }
    // Closing gives the tightest form, which is what allows bounds and table to be compared entry
    // by entry.
    ASSERT_TRUE(s.close());
    naive::to_domain(s, successor, expected);
    expand_packed_domain(*r, d);
    ASSERT_EQ(d.lower, expected.lower) << "round " << round;
    ASSERT_EQ(d.upper, expected.upper) << "round " << round;
    ASSERT_EQ(d.table, expected.table) << "round " << round;
  }
  // These counts make sure that the random rounds reached both outcomes often enough for the
  // agreement to mean something.
  EXPECT_GT(fired, 500);
  EXPECT_GT(refused, 100);
}

TEST(SuccessorEntriesW, PairsPersistentAndNewlyEnabledTransitions) {
  const Net net = timed_net({interval(1, 4), interval(2, -1), interval(0, 3)});
  std::vector<OriginEntry> out;
  // The position 4 belongs to t1, the one persistent transition, and must come back unchanged as
  // its old_position; t0 and t2 take their static intervals instead.
  successor_entries_W(std::vector<std::int32_t>{4}, List{0, 1, 2}, List{1}, List{0, 2}, net, {}, 0, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FALSE(out[0].is_persistent());
  EXPECT_EQ(out[0].interval.lower, 1);
  EXPECT_EQ(out[0].interval.upper, 4);
  EXPECT_EQ(out[1].old_position, 4);
  EXPECT_EQ(out[2].interval.upper, 3);
  // Here t1 is in the successor list but neither persistent nor newly enabled, so the lists
  // contradict each other and the call throws.
  EXPECT_THROW(successor_entries_W(std::vector<std::int32_t>{}, List{0, 1}, List{}, List{0}, net, {}, 0, out),
               InternalError);
}

}  // namespace
}  // namespace vesk::classes
