/*
 * Checks how dependent transitions are grouped into components, against hand-written lists and
 * against a plain recursive search. A net is a vector of T, which inputs_of turns into
 * DependencyInputs for compute_transition_components; lists_of then copies the answer into one
 * member list per transition. reference_components builds lists of the same form from
 * transitions_dependent, so the two compare directly, member order included. The later tests add a
 * caller's independence test, a very long chain, and inputs that dependency_inputs draws from an
 * ExplorationNet.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "explore/persistent/transition_components.hpp"

using namespace vesk::persistent;

namespace {

// A small net description: per transition its input places, output places,
// inhibitor places and places where it needs tokens.
struct T {
  // The nets below fill these in order: {{0}, {}, {5}, {0}} takes from place 0, puts nothing, is
  // inhibited by place 5 and needs tokens in place 0. An input place must be repeated in lower, as
  // inputs_of does not add it.
  std::vector<uint32_t> in, out, upper, lower;
};

DependencyInputs inputs_of(const std::vector<T>& ts) {
  DependencyInputs d;
  for (const T& t : ts) {
    d.input_places.push_back(t.in);
    d.output_places.push_back(t.out);
    std::vector<PlaceBound> up, low;
    for (uint32_t p : t.upper) up.push_back({p, 1});
    for (uint32_t p : t.lower) low.push_back({p, 1});
    d.conditions.upper_bound_places.push_back(up);
    d.conditions.lower_bound_places.push_back(low);
  }
  return d;
}

// Gives one list per transition, not per component, so {{1, 0}, {1, 0}} is a single component of
// two whose first member is transition 1.
std::vector<std::vector<uint32_t>> lists_of(const TransitionComponents& c) {
  std::vector<std::vector<uint32_t>> out;
  for (uint32_t t = 0; t < c.transition_count(); ++t) {
    const auto m = c.members(t);
    out.emplace_back(m.begin(), m.end());
  }
  return out;
}

// Straightforward recursive Tarjan over the pairwise relation, as a reference
// for the incidence-driven iterative search.
std::vector<std::vector<uint32_t>> reference_components(const DependencyInputs& d) {
  const uint32_t n = d.transition_count();
  std::vector<int> index(n, -1), low(n, -1);
  std::vector<std::vector<uint32_t>> comp(n);
  std::vector<uint32_t> stack;
  int counter = -1;
  std::function<void(uint32_t)> visit = [&](uint32_t v) {
    index[v] = low[v] = ++counter;
    stack.push_back(v);
    for (uint32_t w = 0; w < n; ++w) {
      if (w == v || !transitions_dependent(d, v, w)) continue;
      if (index[w] < 0) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (comp[w].empty()) {
        // An empty comp[w] means w is still on the stack. A finished component must not lower
        // low[v], or v might never be seen as the root of its own.
        low[v] = std::min(low[v], low[w]);
      }
    }
    if (low[v] == index[v]) {
      // Indices rise towards the top of the stack, so stepping back while they are at least v's
      // stops with first at v itself.
      auto first = stack.end();
      while (first != stack.begin() && index[*(first - 1)] >= index[v]) --first;
      std::vector<uint32_t> members(first, stack.end());
      stack.erase(first, stack.end());
      for (uint32_t m : members) comp[m] = members;
    }
  };
  // Roots are tried from the last down but neighbours from 0 up, and the expected lists depend on
  // both: four transitions sharing one place give {3, 0, 1, 2}.
  for (uint32_t t = n; t-- > 0;) {
    if (index[t] < 0) visit(t);
  }
  return comp;
}

using Lists = std::vector<std::vector<uint32_t>>;

}  // namespace

TEST(TransitionComponents, SmallNets) {
  struct Case {
    const char* name;
    std::vector<T> net;
    Lists expected;
  };
  // Putting tokens into an inhibitor place can disable the other transition, so it joins the two;
  // adding where the other only needs tokens cannot, so they stay apart. In the chain, 3 shares no
  // place and closes alone, then 2 reaches 1 and 1 reaches 0, giving {2, 1, 0}.
  const std::vector<Case> cases = {
      {"no transitions", {}, {}},
      {"conflict visits the last first", {{{0}, {}, {}, {0}}, {{0}, {}, {}, {0}}}, {{1, 0}, {1, 0}}},
      {"one shared place",
       {{{0}, {}, {}, {0}}, {{0}, {}, {}, {0}}, {{0}, {}, {}, {0}}, {{0}, {}, {}, {0}}},
       {{3, 0, 1, 2}, {3, 0, 1, 2}, {3, 0, 1, 2}, {3, 0, 1, 2}}},
      {"disjoint", {{{0}, {1}, {}, {0}}, {{2}, {3}, {}, {2}}}, {{0}, {1}}},
      {"output into an inhibitor place", {{{0}, {}, {5}, {0}}, {{1}, {5}, {}, {1}}}, {{1, 0}, {1, 0}}},
      {"consumes from a tested place", {{{0}, {0}, {}, {0, 7}}, {{7}, {}, {}, {7}}}, {{1, 0}, {1, 0}}},
      {"adds to a tested place only", {{{0}, {0}, {}, {0, 7}}, {{1}, {7}, {}, {1}}}, {{0}, {1}}},
      {"chain",
       {{{0}, {}, {}, {0}}, {{0, 1}, {}, {}, {0, 1}}, {{1, 2}, {}, {}, {1, 2}}, {{3}, {}, {}, {3}}},
       {{2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {3}}},
  };
  for (const Case& c : cases) {
    const DependencyInputs d = inputs_of(c.net);
    EXPECT_EQ(lists_of(compute_transition_components(d)), c.expected) << c.name;
    EXPECT_EQ(reference_components(d), c.expected) << c.name;
  }
}

TEST(TransitionComponents, MatchesPairwiseSearchOnRandomNets) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const uint32_t n = 1 + rng() % 12;
    const uint32_t places = 1 + rng() % 10;
    std::vector<T> net(n);
    auto pick = [&](std::vector<uint32_t>& list, unsigned chance) {
      for (uint32_t p = 0; p < places; ++p) {
        if (rng() % 100 < chance) list.push_back(p);
      }
    };
    for (T& t : net) {
      pick(t.in, 15);
      pick(t.out, 15);
      pick(t.upper, 8);
      t.lower = t.in;
      pick(t.lower, 5);
      // The second pick appends to the copied inputs, so the list may be out of order and hold a
      // place twice.
      std::sort(t.lower.begin(), t.lower.end());
      t.lower.erase(std::unique(t.lower.begin(), t.lower.end()), t.lower.end());
    }
    const DependencyInputs d = inputs_of(net);
    ASSERT_EQ(lists_of(compute_transition_components(d)), reference_components(d)) << "round " << round;
  }
}

TEST(TransitionComponents, DataModuleAnswersAreFollowedInArgumentOrder) {
  const DependencyInputs d = inputs_of({{{0}, {}, {}, {0}}, {{1}, {}, {}, {1}}});
  const IndependenceTest both = [](uint32_t, uint32_t) { return false; };
  EXPECT_EQ(lists_of(compute_transition_components(d, &both)), (Lists{{1, 0}, {1, 0}}));
  // Only the pair (1, 0) is reported as not independent. Transition 1 thus reaches 0 but 0 does
  // not reach back, and one direction alone does not merge them.
  const IndependenceTest one_way = [](uint32_t v, uint32_t) { return v != 1; };
  EXPECT_EQ(lists_of(compute_transition_components(d, &one_way)), (Lists{{0}, {1}}));
  int calls = 0;
  const IndependenceTest count = [&](uint32_t, uint32_t) {
    ++calls;
    return true;
  };
  // Related pairs never reach the module.
  const DependencyInputs related = inputs_of({{{0}, {}, {}, {0}}, {{0}, {}, {}, {0}}, {{1}, {}, {}, {1}}});
  EXPECT_EQ(lists_of(compute_transition_components(related, &count)), (Lists{{1, 0}, {1, 0}, {2}}));
  // Transitions 0 and 1 share place 0, which leaves the ordered pairs (0, 2), (1, 2), (2, 0) and
  // (2, 1) to ask about.
  EXPECT_EQ(calls, 4);
}

TEST(TransitionComponents, LongChainNeedsNoDeepStack) {
  const uint32_t n = 100000;
  std::vector<T> net(n);
  // Neighbours i and i + 1 share place i + 1, so the search starting at n - 1 goes down one
  // transition at a time, n levels deep.
  for (uint32_t i = 0; i < n; ++i) net[i] = {{i, i + 1}, {}, {}, {i, i + 1}};
  const TransitionComponents c = compute_transition_components(inputs_of(net));
  ASSERT_EQ(c.component_count(), 1u);
  const auto m = c.members(0);
  ASSERT_EQ(m.size(), n);
  EXPECT_EQ(m[0], n - 1);
  EXPECT_EQ(m[1], n - 2);
}

#include "explore/marking/exploration_net.hpp"

TEST(TransitionComponents, TablesOfAnAnalysedNet) {
  using vesk::marking::PlaceCondition;
  using vesk::marking::TransitionTables;
  // t0 tests p0 (needs 1) and is inhibited by 3 tokens there; t1 consumes
  // from p0 and puts a token back on p1; t2 reads p1 and puts it back.
  std::vector<TransitionTables> ts(3);
  // The second number matches the input lists expected below: 0 for t0, which only tests p0, and 1
  // for t1 and t2, which take a token.
  ts[0].enabling = {PlaceCondition{0, 0, 1, 3, true}};
  ts[1].effect = {{0, -1}, {1, 1}};
  ts[1].enabling = {PlaceCondition{0, 1, 1, 0, false}};
  ts[2].enabling = {PlaceCondition{1, 1, 1, 0, false}};
  const vesk::marking::ExplorationNet net(2, {{0, 1}}, ts, {}, {});
  const DependencyInputs d = dependency_inputs(net);
  EXPECT_EQ(d.input_places, (Lists{{}, {0}, {1}}));
  // t2 consumes and gives back p1: its output places still hold p1.
  EXPECT_EQ(d.output_places, (Lists{{}, {1}, {1}}));
  ASSERT_EQ(d.conditions.upper_bound_places[0].size(), 1u);
  ASSERT_EQ(d.conditions.lower_bound_places[0].size(), 1u);
  EXPECT_TRUE(transitions_dependent(d, 0, 1));
  // Adding tokens where t2 needs them does not make t1 and t2 dependent.
  EXPECT_EQ(lists_of(compute_transition_components(d)), (Lists{{1, 0}, {1, 0}, {2}}));
}
