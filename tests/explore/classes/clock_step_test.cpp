// The clock-space successors: -S (integer form) and the strong construction
// (time-bound form) with its precedence and coupling relations.
#include "explore/classes/clock_step.hpp"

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

TimeInterval span(BoundWord lo, BoundWord hi) {
  return TimeInterval{static_cast<TimeBound>(lo), static_cast<TimeBound>(hi)};
}

// An n x n relation with the given (row, column) entries.
TransitionRelation relation(std::size_t n, std::vector<std::pair<int, int>> entries) {
  TransitionRelation r(n, RelationRow(n, 0));
  for (const auto& [t, u] : entries) r[static_cast<std::size_t>(t)][static_cast<std::size_t>(u)] = 1;
  return r;
}

constexpr RelaxationSettings no_relaxation{true, false};
constexpr ClockStepSettings plain{{false, false}, no_relaxation};
constexpr ClockStepSettings priorities{{true, false}, no_relaxation};
constexpr ClockStepSettings iptpn{{true, true}, no_relaxation};

// The zero clock space over `transitions`.
template <class Form>
Packed start(const Net& net, const List& transitions) {
  FiringDomain scratch, relaxed;
  PackedBuffer buffer;
  return copy_of(initial_clock_domain<Form>(transitions, net, no_relaxation, scratch, relaxed, buffer));
}

struct Step {
  bool firable = false;
  List transitions;
  Words lower, upper;
};

template <class Form>
Step fire(const Net& net, const Packed& k, TransitionIndex t, const List& disabled, const List& fresh,
          const ClockStepSettings& settings) {
  StepScratch scratch;
  const auto r = successor_clock_domain<Form>(fresh, k.view(), t, net, disabled, settings, scratch);
  if (!r) return {};
  FiringDomain d;
  expand_domain<Form>(*r, d);
  return {true, List(r->transitions.begin(), r->transitions.end()), d.lower, d.upper};
}

TEST(SuccessorDomainS, ClocksThroughAFiring) {
  // t0 [1,3], t1 [0,5], t2 [2,w[, t3 [4,4].
  const Net net = timed_net({interval(1, 3), interval(0, 5), interval(2, -1), interval(4, 4)});
  // A lone transition fires without a test; the new clocks start at zero.
  Step s = fire<IntegerBounds>(net, start<IntegerBounds>(net, {0}), 0, {0}, {1, 3}, plain);
  EXPECT_TRUE(s.firable);
  EXPECT_EQ(s.transitions, (List{1, 3}));
  EXPECT_EQ(s.lower, (Words{0, 0}));
  EXPECT_EQ(s.upper, (Words{0, 0}));
  // t0 fires at 1 to 3 while t1 and the unbounded t2 keep running.
  s = fire<IntegerBounds>(net, start<IntegerBounds>(net, {0, 1, 2}), 0, {0}, {}, plain);
  EXPECT_EQ(s.transitions, (List{1, 2}));
  EXPECT_EQ(s.lower, (Words{1, 1}));
  EXPECT_EQ(s.upper, (Words{3, 3}));
  // t3 needs 4 time units, t0 must fire by 3: with equal clocks t3 cannot
  // fire; at equality (t1 [0,5] against t3 [4,4] after shifting) it can.
  EXPECT_FALSE(fire<IntegerBounds>(net, start<IntegerBounds>(net, {0, 3}), 3, {3}, {}, plain).firable);
  EXPECT_TRUE(fire<IntegerBounds>(net, start<IntegerBounds>(net, {2, 3}), 3, {3}, {}, plain).firable);
  const Net tight = timed_net({interval(0, 4), interval(4, 4)});
  EXPECT_TRUE(fire<IntegerBounds>(tight, start<IntegerBounds>(tight, {0, 1}), 1, {1}, {}, plain).firable);
  // Re-enabled by its own firing: a fresh clock.
  s = fire<IntegerBounds>(net, start<IntegerBounds>(net, {0, 1}), 1, {1}, {1}, plain);
  EXPECT_EQ(s.transitions, (List{0, 1}));
  EXPECT_EQ(s.lower, (Words{0, 0}));
  EXPECT_EQ(s.upper, (Words{3, 0}));
}

TEST(SuccessorDomainStrong, DeadlinesOnEqualValues) {
  // t [2,5] against u [0,2]: t can fire at 2; not when u's bound is open, nor
  // when t's is.
  for (const auto& [t_interval, u_interval, firable] :
       {std::tuple{interval(2, 5), interval(0, 2), true},
        std::tuple{interval(2, 5), span(closed(0), open(2)), false},
        std::tuple{span(open(2), closed(5)), interval(0, 2), false}}) {
    const Net net = timed_net({t_interval, u_interval});
    EXPECT_EQ(fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1}), 0, {0}, {}, plain).firable, firable);
  }
}

TEST(SuccessorDomainStrong, PrecedenceBlocksAndBoundsClocks) {
  // u (t1) [2,4] has precedence over t (t0) [0,5].
  Net net = timed_net({interval(0, 5), interval(2, 4)});
  net.priority_relation = relation(2, {{0, 1}});
  // From equal clocks t fires while u is not firable yet: u's clock stays
  // below 2 (an open bound).
  Step s = fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1}), 0, {0}, {}, priorities);
  ASSERT_TRUE(s.firable);
  EXPECT_EQ(s.lower, (Words{closed(0)}));
  EXPECT_EQ(s.upper, (Words{open(2)}));
  // Without the priority cell the relation is not read.
  s = fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1}), 0, {0}, {}, plain);
  EXPECT_EQ(s.upper, (Words{closed(4)}));
  // u's clock already at 2: t is blocked; with u ]2,4] the closed 2 still
  // lies below u's bound.
  Working ready({closed(0), closed(2)}, {closed(1), closed(2)},
                {closed(0), closed(-1), closed(2), closed(0)});
  PackedBuffer buffer;
  const Packed k = copy_of(hash_firing_domain(ready.domain, buffer));
  EXPECT_FALSE(fire<TimeBounds>(net, k, 0, {0}, {}, priorities).firable);
  Net later = timed_net({interval(0, 5), span(open(2), closed(4))});
  later.priority_relation = net.priority_relation;
  EXPECT_TRUE(fire<TimeBounds>(later, k, 0, {0}, {}, priorities).firable);
  // A transition with precedence over itself never fires.
  Net self = timed_net({interval(0, 5)});
  self.priority_relation = relation(1, {{0, 0}});
  EXPECT_FALSE(fire<TimeBounds>(self, start<TimeBounds>(self, {0}), 0, {0}, {}, priorities).firable);
}

TEST(SuccessorDomainStrong, PrecedenceBoundReplacesAnEqualOpenBound) {
  // t [0,9] fires; u ]3,6] has precedence over t, v [0,3[ keeps running: its
  // own deadline gives x_v < 3, u's precedence bound x_v <= 3 replaces it.
  Net net = timed_net({interval(0, 9), span(open(3), closed(6)), span(closed(0), open(3))});
  net.priority_relation = relation(3, {{0, 1}});
  const Step s = fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1, 2}), 0, {0}, {}, priorities);
  ASSERT_TRUE(s.firable);
  EXPECT_EQ(s.upper, (Words{closed(3), closed(3)}));
}

TEST(SuccessorDomainStrong, DisablingAndCouplingUnderIptpn) {
  // "-o ": u (t1) [2,4] blocks t (t0) [0,5] only under IPTPN.
  Net net = timed_net({interval(1, 3), interval(2, 5)});
  net.disabling_relation = relation(2, {{0, 1}});
  EXPECT_EQ(fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1}), 0, {0}, {}, priorities).upper,
            (Words{closed(3)}));
  EXPECT_EQ(fire<TimeBounds>(net, start<TimeBounds>(net, {0, 1}), 0, {0}, {}, iptpn).upper, (Words{open(2)}));
  // "-* ": u coupled to t fires with it: u's clock starts at its own lower
  // bound 2 instead of t's 1.
  Net coupled = timed_net({interval(1, 3), interval(2, 5)});
  coupled.enabling_relation = relation(2, {{0, 1}});
  Step s = fire<TimeBounds>(coupled, start<TimeBounds>(coupled, {0, 1}), 0, {0}, {}, iptpn);
  EXPECT_EQ(s.lower, (Words{closed(2)}));
  EXPECT_EQ(s.upper, (Words{closed(3)}));
  s = fire<TimeBounds>(coupled, start<TimeBounds>(coupled, {0, 1}), 0, {0}, {}, priorities);
  EXPECT_EQ(s.lower, (Words{closed(1)}));
  // A coupled transition that cannot reach its lower bound in time blocks t.
  Net late = timed_net({interval(1, 3), interval(4, 5)});
  late.enabling_relation = coupled.enabling_relation;
  EXPECT_FALSE(fire<TimeBounds>(late, start<TimeBounds>(late, {0, 1}), 0, {0}, {}, iptpn).firable);
}

// The strong step (no relations, no relaxation) against zones: let time
// pass within every static upper bound until t reaches its lower bound, drop
// the disabled clocks, start the new ones at zero, close.
TEST(SuccessorDomainStrong, AgreesWithTheNaiveComputation) {
  std::mt19937 rng(11);
  std::vector<TimeInterval> intervals;
  for (int t = 0; t < 7; ++t) {
    const int lo = 2 * (t % 3) + 1;
    if (t % 4 == 3) {
      intervals.push_back(TimeInterval{encode_bound(lo, t % 2 == 0), std::nullopt});
    } else {
      intervals.push_back(TimeInterval{encode_bound(lo, t == 5), encode_bound(lo + t % 3, t == 4)});
    }
  }
  const Net net = timed_net(intervals);
  std::bernoulli_distribution third(1.0 / 3);
  FiringDomain d, expected;
  PackedBuffer buffer;
  StepScratch scratch;
  int fired = 0, refused = 0;
  for (int round = 0; round < 10000; ++round) {
    List parent;
    for (TransitionIndex t = 0; t < 7; ++t) {
      if (third(rng)) parent.push_back(t);
    }
    if (parent.empty()) continue;
    const std::size_t n = parent.size();
    // A clock space within the static upper bounds.
    naive::StrictDbm m = naive::random_strict(rng, n);
    for (std::size_t i = 0; i < n; ++i) {
      const TimeInterval& iv = net.intervals[static_cast<std::size_t>(parent[i])];
      if (iv.upper) m.constrain(i + 1, 0, naive::upper_entry(static_cast<BoundWord>(*iv.upper)));
    }
    if (!m.close()) continue;
    naive::to_domain(m, parent, d);
    const Packed k = copy_of(hash_firing_domain(d, buffer));
    const std::size_t p = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    const TransitionIndex t = parent[p];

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

    const auto r = successor_domain_strong(fresh, k.view(), t, net, disabled, plain, scratch);
    naive::StrictDbm z = m;
    for (std::size_t i = 0; i < n; ++i) z.at(i + 1, 0) = naive::strict_inf;
    for (std::size_t i = 0; i < n; ++i) {
      const TimeInterval& iv = net.intervals[static_cast<std::size_t>(parent[i])];
      if (iv.upper) z.constrain(i + 1, 0, naive::upper_entry(static_cast<BoundWord>(*iv.upper)));
    }
    z.constrain(0, p + 1,
                naive::lower_entry(static_cast<BoundWord>(net.intervals[static_cast<std::size_t>(t)].lower)));
    const bool firable = z.close();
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
    std::vector<std::size_t> node(successor.size(), 0);  // z's node of each clock, 0: new
    for (std::size_t a = 0; a < successor.size(); ++a) {
      const auto kept = std::find(persistent.begin(), persistent.end(), successor[a]);
      if (kept != persistent.end())
        node[a] = old_positions[static_cast<std::size_t>(kept - persistent.begin())] + 1;
    }
    for (std::size_t a = 0; a <= successor.size(); ++a) {
      for (std::size_t b = 0; b <= successor.size(); ++b) {
        const std::size_t za = a == 0 ? 0 : node[a - 1];
        const std::size_t zb = b == 0 ? 0 : node[b - 1];
        s.constrain(a, b, z.at(za, zb));
      }
    }
    ASSERT_TRUE(s.close());
    naive::to_domain(s, successor, expected);
    expand_domain<TimeBounds>(*r, d);
    ASSERT_EQ(d.lower, expected.lower) << "round " << round;
    ASSERT_EQ(d.upper, expected.upper) << "round " << round;
    for (std::size_t a = 0; a < successor.size(); ++a) {
      for (std::size_t b = 0; b < successor.size(); ++b) {
        // A row without an upper bound is infinite in the stored form.
        if (a == b || is_plus_infinity(static_cast<TimeBound>(d.upper[a]))) continue;
        ASSERT_EQ(d.at(a, b), expected.at(a, b)) << "round " << round << " entry " << a << "," << b;
      }
    }
  }
  EXPECT_GT(fired, 2000);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vesk::classes
