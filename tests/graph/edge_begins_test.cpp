#include "graph/edge_begins.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/graph_arena.hpp"

namespace vesk::graph {
namespace {

// Every state's begin and count against a plain running sum, across the
// widenings of the per-state distances.
TEST(EdgeBegins, MatchRunningSums) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> counts;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"small counts, partial last block", {3, 0, 7, 1, 1, 2, 0, 5, 9, 4, 0}},
      // The seventh state of the second block starts 7 * 40 edges in.
      {"two bytes", {1, 2, 3, 4, 5, 6, 7, 8, 40, 40, 40, 40, 40, 40, 40, 40, 2, 0}},
      {"four bytes", {1, 70000, 3, 0, 0, 0, 0, 0, 0, 1, 2}},
  };
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 0; i < 5000; ++i) many.push_back((i * 7919u) % 37u);
  cases.push_back({"many states", many});
  for (const Case& c : cases) {
    EdgeBegins b;
    for (const std::uint32_t n : c.counts) b.push_back(n);
    ASSERT_EQ(b.size(), c.counts.size()) << c.name;
    std::uint32_t sum = 0;
    for (std::size_t s = 0; s < c.counts.size(); ++s) {
      EXPECT_EQ(b.begin(s), sum) << c.name << " state " << s;
      EXPECT_EQ(b.count(s), c.counts[s]) << c.name << " state " << s;
      sum += c.counts[s];
    }
    EXPECT_EQ(b.begin(c.counts.size()), sum) << c.name;
  }
}

struct Arena : GraphArena {
  explicit Arena(std::uint32_t transitions) : GraphArena(transitions) {}
  using GraphArena::add_slot;
};

// Dropped links read none, also for states added later, until one is set
// to a state: then every other link is back as none.
TEST(GraphArena, DroppedLinksReadNoneUntilOneIsSet) {
  Arena g(2);
  g.add_slot(no_state);
  g.add_slot(0);
  g.drop_links();
  g.add_slot(1);
  for (StateIndex s = 0; s < 3; ++s) EXPECT_EQ(g.link(s), no_state);
  g.set_link(1, no_state);
  EXPECT_EQ(g.link(1), no_state);
  g.set_link(2, 0);
  EXPECT_EQ(g.link(0), no_state);
  EXPECT_EQ(g.link(1), no_state);
  EXPECT_EQ(g.link(2), 0u);
  g.add_slot(2);
  EXPECT_EQ(g.link(3), 2u);
}

}  // namespace
}  // namespace vesk::graph
