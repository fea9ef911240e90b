// The firing-domain step in the time-bound form (-Ws, with and without
// multi-enabledness): open endpoints through firability, bounds, differences
// and the data module's persistence.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "class_net_fixture.hpp"
#include "domain_fixtures.hpp"
#include "explore/classes/domain_step_w.hpp"
#include "naive_domain.hpp"
#include "net/net.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;
using List = std::vector<TransitionIndex>;

TimeInterval span(BoundWord lo, BoundWord hi) {
  return TimeInterval{static_cast<TimeBound>(lo), static_cast<TimeBound>(hi)};
}

Packed initial(const Net& net, const List& transitions) {
  FiringDomain scratch;
  PackedBuffer buffer;
  return copy_of(Is_Ws(transitions, 0, net, {}, scratch, buffer));
}

// A parent domain given in full (entries no looser than implied), packed.
Packed packed(Working& w) {
  PackedBuffer buffer;
  return copy_of(hash_firing_domain(w.domain, buffer));
}

TEST(SuccessorDomainWs, OpenZeroBlocksFiringFirst) {
  // t0 [0,2] and t1 ]2,3]: x0 - x1 < 0, so t1 cannot fire first; with [2,3]
  // the entry is the closed zero and both can (at time 2).
  const Net strictly = timed_net({interval(0, 2), span(open(2), closed(3))});
  const Net weakly = timed_net({interval(0, 2), interval(2, 3)});
  StepScratch scratch;
  const Packed k = initial(strictly, {0, 1});
  EXPECT_FALSE(successor_domain_Ws(List{}, k.view(), 1, strictly, List{1}, {}, 0, scratch));
  const auto r = successor_domain_Ws(List{}, k.view(), 0, strictly, List{0}, {}, 0, scratch);
  ASSERT_TRUE(r);
  FiringDomain d;
  tabulate_from_int_array(*r, d);
  // t1 keeps x1 - x0: above the open 0, at most 3.
  EXPECT_EQ(d.lower, (Words{open(0)}));
  EXPECT_EQ(d.upper, (Words{closed(3)}));
  const Packed w = initial(weakly, {0, 1});
  EXPECT_TRUE(successor_domain_Ws(List{}, w.view(), 1, weakly, List{1}, {}, 0, scratch));
  EXPECT_TRUE(successor_domain_Ws(List{}, w.view(), 0, weakly, List{0}, {}, 0, scratch));
}

TEST(SuccessorDomainWs, OpenBoundsOfPersistentTransitions) {
  const Net net = timed_net({interval(0, 0), interval(0, 9), interval(0, 9)});
  StepScratch scratch;
  FiringDomain d;
  // t0 at 0 fires; t1 in [3,5[ with x0 - x1 <= -3 and t2 disabled with
  // x2 - x1 < -3: t1's lower bound is the open 3 (an open word wins on equal
  // values), its upper bound x1 - x0 < 5 stays open.
  Working both(
      {closed(0), closed(3), closed(0)}, {closed(0), open(5), closed(1)},
      {closed(0), closed(-3), closed(-1), open(5), closed(0), open(5), closed(1), open(-3), closed(0)});
  const Packed k = packed(both);
  auto r = successor_domain_Ws(List{}, k.view(), 0, net, List{0, 2}, {}, 0, scratch);
  ASSERT_TRUE(r);
  tabulate_from_int_array(*r, d);
  EXPECT_EQ(d.lower, (Words{open(3)}));
  EXPECT_EQ(d.upper, (Words{open(5)}));
  // Without the open entry the closed 3 stays.
  Working single({closed(0), closed(3)}, {closed(0), closed(5)},
                 {closed(0), closed(-3), closed(5), closed(0)});
  const Packed s = packed(single);
  r = successor_domain_Ws(List{}, s.view(), 0, net, List{0}, {}, 0, scratch);
  ASSERT_TRUE(r);
  tabulate_from_int_array(*r, d);
  EXPECT_EQ(d.lower, (Words{closed(3)}));
}

TEST(SuccessorDomainWs, DifferenceAgainstAnOpenImpliedBound) {
  // t0 at 0 fires; t1 gets [0,5], t2 the open lower bound 2 (x0 - x2 < -2):
  // the implied bound of x1 - x2 is the open 3. An old closed 3 becomes the
  // open 3, an old open 3 stays, an old closed 2 stays.
  const Net net = timed_net({interval(0, 0), interval(0, 5), interval(2, 6)});
  StepScratch scratch;
  FiringDomain d;
  for (const auto& [old, expected] :
       {std::pair{closed(3), open(3)}, std::pair{open(3), open(3)}, std::pair{closed(2), closed(2)}}) {
    Working w({closed(0), closed(0), closed(2)}, {closed(0), closed(5), closed(6)},
              {closed(0), closed(0), open(-2), closed(5), closed(0), old, closed(6), closed(6), closed(0)});
    const Packed k = packed(w);
    const auto r = successor_domain_Ws(List{}, k.view(), 0, net, List{0}, {}, 0, scratch);
    ASSERT_TRUE(r);
    tabulate_from_int_array(*r, d);
    EXPECT_EQ(d.lower[1], open(2));
    EXPECT_EQ(d.at(0, 1), expected) << "old entry " << old;
  }
}

TEST(SuccessorDomainWs, DynamicTransitionsLeaveWithClosedBounds) {
  const Net net = timed_net({interval(0, 0), span(open(1), open(4))});
  const std::vector<std::uint8_t> dynamic = {0, 1};
  const DynamicTiming timing{dynamic, {}, {}, {}, nullptr};
  StepScratch scratch;
  FiringDomain d;
  const Packed k = initial(net, {0, 1});
  const auto r = successor_domain_Ws(List{}, k.view(), 0, net, List{0}, timing, 0, scratch);
  ASSERT_TRUE(r);
  tabulate_from_int_array(*r, d);
  EXPECT_EQ(d.lower, (Words{closed(1)}));
  EXPECT_EQ(d.upper, (Words{closed(4)}));
}

TEST(SuccessorDomainWs, TheFirstInstanceFires) {
  // Two instances of t0 [1,3] and t1 [0,4]: the first t0 fires, the second
  // keeps its variable (shifted) in the first row of the successor.
  const Net net = timed_net({interval(1, 3), interval(0, 4)});
  StepScratch scratch;
  FiringDomain d;
  const Packed k = initial(net, {0, 0, 1});
  const auto r = successor_domain_Ws(List{}, k.view(), 0, net, List{0}, {}, 0, scratch);
  ASSERT_TRUE(r);
  EXPECT_EQ(List(r->transitions.begin(), r->transitions.end()), (List{0, 1}));
  tabulate_from_int_array(*r, d);
  EXPECT_EQ(d.lower, (Words{closed(0), closed(0)}));
  EXPECT_EQ(d.upper, (Words{closed(2), closed(3)}));
}

// The step against a strict difference-bound matrix: intersect with
// x_t <= x_i, shift by x_t, drop the disabled variables, add the static
// intervals of the new ones (open ends kept) and close.
TEST(SuccessorDomainWs, AgreesWithTheNaiveComputation) {
  std::mt19937 rng(5);
  std::vector<TimeInterval> intervals;
  for (int t = 0; t < 7; ++t) {
    const int lo = t % 3;
    if (t % 4 == 3) {
      intervals.push_back(TimeInterval{encode_bound(lo, t % 2 == 0), std::nullopt});
    } else {
      intervals.push_back(TimeInterval{encode_bound(lo, t % 2 == 1), encode_bound(lo + t, t == 4)});
    }
  }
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
    if (parent.empty()) continue;
    const std::size_t n = parent.size();
    const std::size_t p = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    const TransitionIndex t = parent[p];
    naive::StrictDbm m = naive::random_strict(rng, n);
    naive::to_domain(m, parent, d);
    const Packed k = copy_of(hash_firing_domain(d, buffer));

    List disabled, persistent;
    std::vector<std::size_t> old_positions;
    for (std::size_t i = 0; i < n; ++i) {
      const bool gone = third(rng);
      if (gone || i == p) {
        if (gone || third(rng)) disabled.push_back(parent[i]);
      } else {
        persistent.push_back(parent[i]);
        old_positions.push_back(i);
      }
    }
    List fresh;
    for (TransitionIndex u = 0; u < 7; ++u) {
      if (third(rng) && std::find(persistent.begin(), persistent.end(), u) == persistent.end()) {
        fresh.push_back(u);
      }
    }

    const auto r = successor_domain_Ws(fresh, k.view(), t, net, disabled, {}, 0, scratch);
    // Through the expanded table the step must give the packed step's words.
    StepScratch table_scratch;
    const TableTiming table(7);
    ASSERT_TRUE(same_packed(
        successor_domain_Ws(fresh, k.view(), t, net, disabled, table.timing, 0, table_scratch), r))
        << "round " << round;
    for (std::size_t i = 0; i < n; ++i) m.constrain(p + 1, i + 1, naive::weak(0));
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
    naive::StrictDbm s(successor.size());
    for (std::size_t a = 0; a < successor.size(); ++a) {
      const auto kept = std::find(persistent.begin(), persistent.end(), successor[a]);
      if (kept == persistent.end()) {
        const TimeInterval& iv = net.intervals[static_cast<std::size_t>(successor[a])];
        s.constrain(0, a + 1, naive::lower_entry(static_cast<BoundWord>(iv.lower)));
        if (iv.upper) s.constrain(a + 1, 0, naive::upper_entry(static_cast<BoundWord>(*iv.upper)));
        continue;
      }
      const std::size_t qa = old_positions[static_cast<std::size_t>(kept - persistent.begin())];
      s.constrain(a + 1, 0, m.at(qa + 1, p + 1));
      s.constrain(0, a + 1, m.at(p + 1, qa + 1));
      for (std::size_t b = 0; b < successor.size(); ++b) {
        const auto other = std::find(persistent.begin(), persistent.end(), successor[b]);
        if (b == a || other == persistent.end()) continue;
        const std::size_t qb = old_positions[static_cast<std::size_t>(other - persistent.begin())];
        s.constrain(a + 1, b + 1, m.at(qa + 1, qb + 1));
      }
    }
    ASSERT_TRUE(s.close());
    naive::to_domain(s, successor, expected);
    tabulate_from_int_array(*r, d);
    ASSERT_EQ(d.lower, expected.lower) << "round " << round;
    ASSERT_EQ(d.upper, expected.upper) << "round " << round;
    ASSERT_EQ(d.table, expected.table) << "round " << round;
  }
  EXPECT_GT(fired, 500);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vesk::classes
