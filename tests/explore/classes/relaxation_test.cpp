#include "explore/classes/relaxation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "class_net_fixture.hpp"
#include "domain_fixtures.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;

// t0 [3,w[, t1 [0,5], t2 [0,6], t3 [0,w[, t4 [1,w[.
Net clock_net() {
  return timed_net({interval(3, -1), interval(0, 5), interval(0, 6), interval(0, -1), interval(1, -1)});
}

constexpr RelaxationSettings relaxing{false, false};

TEST(RelaxClockSpace, OffSwitchesAndClassesWithoutUnboundedTransitions) {
  const Net net = clock_net();
  Working c({0, 0}, {0, 0}, {0, 0, 0, 0}, {1, 2});
  FiringDomain out;
  EXPECT_FALSE(relax_clock_space(net, c.domain, {true, false}, out));
  EXPECT_FALSE(relax_clock_space(net, c.domain, {false, true}, out));
  EXPECT_FALSE(relax_clock_space(net, c.domain, relaxing, out));
  EXPECT_EQ(out.n, 0u);
}

TEST(RelaxClockSpace, ClockPastItsLowerBound) {
  const Net net = clock_net();
  FiringDomain out;
  // t0's clock in [5,7] has passed eft 3: only x0 >= 3 stays, and the
  // column takes lft(t1) - 3.
  Working past({5, 0}, {7, 2}, {0, 7, -3, 0}, {0, 1});
  const Words before = past.domain.table;
  ASSERT_TRUE(relax_clock_space(net, past.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{3, 0}));
  EXPECT_EQ(out.upper, (Words{inf, 2}));
  EXPECT_EQ(out.table, (Words{0, inf, 2, 0}));
  EXPECT_EQ(past.domain.table, before);
  EXPECT_EQ(out.transitions.data(), past.transitions.data());

  // eft 0 is reached in the first class already.
  Working start({0, 0}, {0, 0}, {0, 0, 0, 0}, {1, 3});
  ASSERT_TRUE(relax_clock_space(net, start.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{0, 0}));
  EXPECT_EQ(out.upper, (Words{0, inf}));
  EXPECT_EQ(out.table, (Words{0, 5, inf, 0}));

  // Two unbounded clocks past their eft: nothing between them.
  Working both({5, 2}, {6, 3}, {0, 4, -2, 0}, {0, 4});
  ASSERT_TRUE(relax_clock_space(net, both.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{3, 1}));
  EXPECT_EQ(out.table, (Words{0, inf, inf, 0}));
}

TEST(RelaxClockSpace, ClockBelowOrAroundItsLowerBound) {
  const Net net = clock_net();
  FiringDomain out;
  // Still below eft 3: a copy, unchanged.
  Working below({0, 0}, {2, 2}, {0, 2, 2, 0}, {0, 1});
  ASSERT_TRUE(relax_clock_space(net, below.domain, relaxing, out));
  EXPECT_EQ(out.table, below.domain.table);
  EXPECT_EQ(out.upper, below.domain.upper);

  // t0's clock in [1,4] straddles 3: its upper bound goes, x0 - x1 <= 2 goes
  // (1 + 2 reaches 3), x0 - x2 <= 1 stays, and tightening brings back
  // x0 <= x2 + 1 <= 5 and x0 - x1 <= 5 - 1.
  Working around({1, 1, 1}, {4, 4, 4}, {0, 2, 1, 3, 0, 3, 3, 3, 0}, {0, 1, 2});
  ASSERT_TRUE(relax_clock_space(net, around.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{1, 1, 1}));
  EXPECT_EQ(out.upper, (Words{5, 4, 4}));
  EXPECT_EQ(out.table, (Words{0, 4, 1, 3, 0, 3, 3, 3, 0}));
}

}  // namespace
}  // namespace vesk::classes

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;

// t0 [3,w[, t1 [0,5[, t2 ]3,w[, t3 [0,6].
Net open_clock_net() {
  return timed_net({interval(3, -1), TimeInterval{encode_bound(0, false), encode_bound(5, true)},
                    TimeInterval{encode_bound(3, true), std::nullopt}, interval(0, 6)});
}

TEST(PairEnabledWithIntervals, OpenEndpointsDecideWhetherAClockReachesItsLowerBound) {
  const Net net = open_clock_net();
  FiringDomain out;
  const RelaxationSettings relaxing{false, false};
  // t0's clock in [5,7] has passed 3: the column takes lft(t1) - 3, open as
  // t1's bound is.
  Working past({closed(5), closed(0)}, {closed(7), closed(2)}, {closed(0), closed(7), closed(-3), closed(0)},
               {0, 1});
  ASSERT_TRUE(pair_enabled_with_intervals(net, past.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{closed(3), closed(0)}));
  EXPECT_EQ(out.upper, (Words{tb_infinity, closed(2)}));
  EXPECT_EQ(out.table, (Words{closed(0), tb_infinity, open(2), closed(0)}));

  // A clock at the open 3 has passed ]3,w[ as well; a clock at the closed 3
  // has not, and one bounded by 3 cannot reach it: nothing changes.
  Working at_open({open(3)}, {closed(4)}, {closed(0)}, {2});
  ASSERT_TRUE(pair_enabled_with_intervals(net, at_open.domain, relaxing, out));
  EXPECT_EQ(out.lower, (Words{open(3)}));
  EXPECT_EQ(out.upper, (Words{tb_infinity}));
  Working below({closed(1)}, {closed(3)}, {closed(0)}, {2});
  ASSERT_TRUE(pair_enabled_with_intervals(net, below.domain, relaxing, out));
  EXPECT_EQ(out.upper, (Words{closed(3)}));
  Working short_of({closed(1)}, {open(3)}, {closed(0)}, {0});
  ASSERT_TRUE(pair_enabled_with_intervals(net, short_of.domain, relaxing, out));
  EXPECT_EQ(out.upper, (Words{open(3)}));

  // Straddling 3: the upper bound goes, x0 - x1 <= 2 goes (1 + 2 reaches 3),
  // x0 - x3 <= 1 stays, and tightening brings back x0 <= 5 and x0 - x1 <= 4;
  // -r turns everything off.
  const auto c = [](std::vector<int> v) {
    Words w;
    for (const int x : v) w.push_back(closed(x));
    return w;
  };
  Working around(c({1, 1, 1}), c({4, 4, 4}), c({0, 2, 1, 3, 0, 3, 3, 3, 0}), {0, 1, 3});
  ASSERT_TRUE(pair_enabled_with_intervals(net, around.domain, relaxing, out));
  EXPECT_EQ(out.upper, c({5, 4, 4}));
  EXPECT_EQ(out.table, c({0, 4, 1, 3, 0, 3, 3, 3, 0}));
  EXPECT_FALSE(pair_enabled_with_intervals(net, around.domain, {false, true}, out));
}

}  // namespace
}  // namespace vesk::classes
