/*
 * Checks the firing domain a class starts with, first as built from a plain transition list, then
 * as reached from a net's initial marking. The earlier tests expand the packed result into a
 * FiringDomain and compare its table, where the entry in row i and column j bounds x_i - x_j by
 * the upper bound of i minus the lower bound of j. The later tests run the guards, the enabling
 * and the packing in one call, and check the status before reading the domain. Scratch and buffers
 * are shared by successive calls, so each result is read before the next call.
 */
#include "explore/classes/initial_domain.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "class_net_fixture.hpp"
#include "domain_fixtures.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;
using List = std::vector<TransitionIndex>;

TEST(IsW, WorkedExamples) {
  const Net net = timed_net({interval(1, 4), interval(2, 6), interval(3, -1)});
  FiringDomain scratch, d;
  PackedBuffer buffer;

  const PackedDomain empty = Is_W({}, 0, net, {}, scratch, buffer);
  // The empty list has the fixed hash 0; both start functions below give the same value when
  // nothing is enabled.
  EXPECT_EQ(empty.hash, 0u);
  EXPECT_TRUE(empty.bounds.empty());

  const List pair = {0, 1};
  const PackedDomain p = Is_W(pair, 0, net, {}, scratch, buffer);
  // The packed domain points into the caller's list, so that list must live for as long as the
  // domain is used. No keys are stored, because the bounds alone determine the differences.
  EXPECT_EQ(p.transitions.data(), pair.data());
  EXPECT_TRUE(p.keys.empty());
  expand_packed_domain(p, d);
  // Row by row: x0 - x1 <= 4 - 2 = 2 and x1 - x0 <= 6 - 1 = 5.
  EXPECT_EQ(d.table, (Words{0, 2, 5, 0}));
  EXPECT_EQ(d.lower, (Words{1, 2}));
  EXPECT_EQ(d.upper, (Words{4, 6}));

  // [3,w[: an infinite row; two instances of [1,4] bound each other by 3.
  const List repeated = {0, 0, 2};
  expand_packed_domain(Is_W(repeated, 0, net, {}, scratch, buffer), d);
  // Against t2 the instances of t0 get 4 - 3 = 1. The last row has no finite upper bound to
  // subtract from, so it is infinite off the diagonal.
  EXPECT_EQ(d.table, (Words{0, 3, 1, 3, 0, 1, inf, inf, 0}));

  // An open endpoint has no place in the integer form.
  const Net open_net = timed_net({TimeInterval{encode_bound(1, true), encode_bound(4, false)}});
  EXPECT_THROW(Is_W(List{0}, 0, open_net, {}, scratch, buffer), Undef);
}

TEST(IsWs, OpenEndpointsAndNegativeEntries) {
  const Net net = timed_net({TimeInterval{encode_bound(1, true), encode_bound(4, false)},
                             TimeInterval{encode_bound(2, false), encode_bound(6, true)}, interval(5, 9),
                             interval(0, 2)});
  FiringDomain scratch, d;
  PackedBuffer buffer;
  const List pair = {0, 1};
  tabulate_from_int_array(Is_Ws(pair, 0, net, {}, scratch, buffer), d);
  // A difference is strict when either endpoint is: 4 - 2 joins two closed bounds, while 6 - 1
  // uses the open 6 and the open 1.
  EXPECT_EQ(d.table, (Words{closed(0), closed(2), open(5), closed(0)}));
  EXPECT_EQ(d.lower, (Words{open(1), closed(2)}));
  // Upper 2 against lower 5: the sign bit with magnitude 3.
  const List apart = {2, 3};
  tabulate_from_int_array(Is_Ws(apart, 0, net, {}, scratch, buffer), d);
  EXPECT_EQ(d.at(1, 0), closed(-3));
}

// An answer of 0 gives the interval [0,0], while -1 is refused as an error.
std::int32_t fires_at_zero(DataWord) { return 0; }
std::int32_t fails(DataWord) { return -1; }

TEST(IsW, DataModuleIntervals) {
  const Net net = timed_net({interval(1, 4), interval(2, 6)});
  // Both transitions are marked dynamic, so the function's answer replaces the static [1,4] of t0.
  const std::vector<std::uint8_t> dynamic = {1, 1};
  std::vector<DynamicTiming::NewlyEnabledFunction> newly = {fires_at_zero, nullptr};
  std::ostringstream err;
  DynamicTiming timing{dynamic, newly, {}, {}, &err};
  FiringDomain scratch, d;
  PackedBuffer buffer;
  expand_packed_domain(Is_W(List{0}, 0, net, timing, scratch, buffer), d);
  EXPECT_EQ(d.lower, (Words{0}));
  EXPECT_EQ(d.upper, (Words{0}));

  // A dynamic transition without a function, or one that answers -1.
  EXPECT_THROW(Is_W(List{1}, 0, net, timing, scratch, buffer), Bye);
  newly[1] = fails;
  EXPECT_THROW(Is_Ws(List{1}, 0, net, timing, scratch, buffer), Bye);
  // The missing function and the answer -1 write the same line before throwing, hence the text
  // appears twice.
  EXPECT_EQ(err.str(),
            "unexpected case in Is (nwbl returned -1)\nunexpected case in Is (nwbl returned -1)\n");
}

// t0 consumes from p0; t1 only tests p1 (consumes nothing); t2 has no input.
Net guard_net() {
  // p1 starts empty, so t1 is not enabled and only t0 and t2 are. t1 and t2 consume nothing, which
  // is what the guard looks for.
  return class_net(2, {{0, 1}},
                   {{{{0, 1, 1, 0}}, {{0, -1}, {1, 1}}, interval(1, 2)},
                    {{{1, 0, 1, 0}}, {}, interval(0, 3)},
                    {{}, {{0, 1}}, interval(2, -1)}});
}

TEST(InitialClassW, GuardAndLimits) {
  const Net net = guard_net();
  EXPECT_EQ(transition_without_input_places(net, false, 0), std::nullopt);
  // Either the flag or a limit above 0 turns the guard on. It goes by consumed tokens, so t1
  // counts although it tests p1.
  EXPECT_EQ(transition_without_input_places(net, false, 1), 1);  // the first one only
  EXPECT_EQ(transition_without_input_places(net, true, 0), 1);

  MarkingWorkspace workspace;
  InitialClassScratch scratch;
  InitialClassSettings settings;
  settings.limits.multienabledness = 1;
  InitialClass start = initial_class_W(net, settings, workspace, scratch);
  EXPECT_EQ(start.status, InitialClassStatus::omega_enabled);
  EXPECT_EQ(start.index, 1);

  settings = {};
  // A count equal to the bound passes, as p0 does with 1. In the crowded net p1 holds 3, and the
  // index then names a place, not a transition.
  settings.marking_bound = 1;
  EXPECT_EQ(initial_class_W(net, settings, workspace, scratch).status, InitialClassStatus::ok);
  const Net crowded = class_net(2, {{0, 1}, {1, 3}}, {{{{0, 1, 1, 0}}, {}, interval(0, 1)}});
  start = initial_class_W(crowded, settings, workspace, scratch);
  EXPECT_EQ(start.status, InitialClassStatus::pbound_overflow);
  EXPECT_EQ(start.index, 1);

  settings = {};
  // Only two transitions are enabled, one short of this minimum.
  settings.limits.min_enabled = 3;
  EXPECT_EQ(initial_class_W(net, settings, workspace, scratch).status, InitialClassStatus::too_few_enabled);
}

TEST(InitialClassW, DomainOfTheInitialMarking) {
  const Net net = guard_net();
  MarkingWorkspace workspace;
  InitialClassScratch scratch;
  const InitialClass start = initial_class_W(net, {}, workspace, scratch);
  ASSERT_EQ(start.status, InitialClassStatus::ok);
  EXPECT_EQ(List(start.domain.transitions.begin(), start.domain.transitions.end()), (List{0, 2}));
  // Lower bounds come first, then upper bounds, both in list order: [1,2] and [2,w[ become 1 2,
  // then 2 inf.
  EXPECT_EQ(Words(start.domain.bounds.begin(), start.domain.bounds.end()), (Words{1, 2, 2, inf}));
  EXPECT_TRUE(start.domain.keys.empty());
  // The marking lists p0 alone; the empty p1 has no entry.
  EXPECT_EQ(start.marking.size(), 1u);

  // Nothing enabled: the empty domain, hash 0.
  const Net idle = class_net(1, {}, {{{{0, 1, 1, 0}}, {}, interval(0, 1)}});
  const InitialClass none = initial_class_W(idle, {}, workspace, scratch);
  EXPECT_EQ(none.status, InitialClassStatus::ok);
  EXPECT_EQ(none.domain.dimension(), 0u);
  EXPECT_EQ(none.domain.hash, 0u);
}

TEST(InitialClass, InstancesUnderMultiEnabledness) {
  // t0 takes one token of p0 (two there), t1 two (so once), t2 from p1 (empty).
  const Net net = class_net(2, {{0, 2}},
                            {{{{0, 1, 1, 0}}, {}, interval(1, 4)},
                             {{{0, 2, 2, 0}}, {}, interval(0, 3)},
                             {{{1, 1, 1, 0}}, {}, interval(0, 1)}});
  MarkingWorkspace workspace;
  InitialClassScratch scratch;
  InitialClassSettings settings;
  settings.multienabledness = true;
  settings.instances = true;
  InitialClass start = initial_class<IntegerBounds>(net, settings, workspace, scratch);
  ASSERT_EQ(start.status, InitialClassStatus::ok);
  EXPECT_EQ(List(start.domain.transitions.begin(), start.domain.transitions.end()), (List{0, 0, 1}));
  // Each instance repeats its transition's interval, so the bounds of t0 appear twice on both
  // sides.
  EXPECT_EQ(Words(start.domain.bounds.begin(), start.domain.bounds.end()), (Words{1, 1, 0, 4, 4, 3}));
  // -m 1: t0 is enabled twice; no -en test here.
  settings.limits = {1, 5};
  start = initial_class<IntegerBounds>(net, settings, workspace, scratch);
  EXPECT_EQ(start.status, InitialClassStatus::multienabledness_overflow);
  EXPECT_EQ(start.index, 0);
  // A degree equal to the limit is accepted, and three instances against a minimum of 5 do not
  // fail the start.
  settings.limits = {2, 5};
  EXPECT_EQ(initial_class<TimeBounds>(net, settings, workspace, scratch).status, InitialClassStatus::ok);
  // Nothing enabled: the empty domain.
  const Net idle = class_net(1, {}, {{{{0, 1, 1, 0}}, {}, interval(0, 1)}});
  settings.limits = {};
  start = initial_class<IntegerBounds>(idle, settings, workspace, scratch);
  EXPECT_EQ(start.domain.dimension(), 0u);
  EXPECT_EQ(start.domain.hash, 0u);
}

TEST(InitialClass, OpenEndpointsAndClockSpaces) {
  // t0 ]2,5] from p0; t1 [0,w[ without input places.
  const Net net =
      class_net(1, {{0, 1}},
                {{{{0, 1, 1, 0}}, {}, TimeInterval{encode_bound(2, true), encode_bound(5, false)}},
                 {{}, {}, interval(0, -1)}});
  MarkingWorkspace workspace;
  InitialClassScratch scratch;
  InitialClassSettings settings;
  InitialClass start = initial_class<TimeBounds>(net, settings, workspace, scratch);
  ASSERT_EQ(start.status, InitialClassStatus::ok);
  EXPECT_EQ(Words(start.domain.bounds.begin(), start.domain.bounds.end()),
            (Words{open(2), closed(0), closed(5), tb_infinity}));
  // A clock space starts at zero; t1's clock has reached its lower bound 0
  // and is relaxed at once (x0 - x1 <= 5 - 0 says less than the bounds).
  // Clock spaces have no guard on input places.
  settings.multienabledness = true;
  settings.clock_space = true;
  // Relaxation runs only with both flags off.
  settings.relaxation = {false, false};
  start = initial_class<TimeBounds>(net, settings, workspace, scratch);
  ASSERT_EQ(start.status, InitialClassStatus::ok);
  FiringDomain d;
  tabulate_from_int_array(start.domain, d);
  EXPECT_EQ(d.lower, (Words{closed(0), closed(0)}));
  EXPECT_EQ(d.upper, (Words{closed(0), tb_infinity}));
  // Relaxing opens the row of t1, but t0's clock is still exactly 0 and t1's at least 0, so x0 -
  // x1 <= 0 holds.
  EXPECT_EQ(d.table, (Words{closed(0), closed(0), tb_infinity, closed(0)}));
  // multienabledness is still set, so leaving the clock space brings the guard back, and t1 is
  // refused because it consumes nothing.
  settings.clock_space = false;
  EXPECT_EQ(initial_class<TimeBounds>(net, settings, workspace, scratch).status,
            InitialClassStatus::omega_enabled);
}

}  // namespace
}  // namespace vesk::classes
