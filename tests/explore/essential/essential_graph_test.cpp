/*
 * Checks that compact storage gives back exactly what was put in, at three levels: a list of
 * integers that widens, the edges of a graph, and a store that looks states up by marking and
 * clocks. The inputs cross the byte and 16-bit limits on purpose, so that values written before a
 * widening are read again after it.
 */
#include "explore/essential/essential_graph.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <vector>

#include "explore/essential/essential_store.hpp"

namespace vesk::essential {
namespace {

using List = std::vector<std::int32_t>;

TEST(NarrowValues, WideningKeepsEveryValue) {
  NarrowValues v;
  for (std::int32_t i = 0; i < 300; ++i) v.push_back(i % 256);
  v.push_back(-1);  // no longer a byte
  v.push_back(70000);
  ASSERT_EQ(v.size(), 302u);
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(v[i], static_cast<std::int32_t>(i % 256)) << i;
  EXPECT_EQ(v[300], -1);
  EXPECT_EQ(v[301], 70000);
  // Position 299 holds 299 - 256 = 43, so this range joins the last byte-sized value to the two
  // that forced the widening.
  EXPECT_TRUE(v.equal(299, 3, List{43, -1, 70000}));
  EXPECT_FALSE(v.equal(299, 3, List{43, -1})) << "lengths differ";
  EXPECT_EQ(v.compare(300, 1, List{0}), std::strong_ordering::less) << "signed";
  EXPECT_EQ(v.compare(300, 1, List{-1, 0}), std::strong_ordering::less) << "a proper prefix first";
  List out;
  // Positions 255 to 257 straddle the wrap of i % 256, hence 255, 0, 1.
  v.copy(255, 3, out);
  EXPECT_EQ(out, (List{255, 0, 1}));
}

TEST(EssentialGraph, StepsAndDelaysOfEveryWidth) {
  EssentialGraph<EssentialStep> f{3};
  const MarkingNode node = f.payload().add_marking({}, {});
  for (int i = 0; i < 2; ++i) f.add_state(no_state, node, std::span<const std::int32_t>{});
  // Negative items are delays and the others transitions. The delays 1, 300 and 70000 lie on
  // different sides of 255 and 65535.
  const std::vector<EssentialStep> steps{-1, 2, -300, 0, -70000};
  f.expand_state(0, steps);
  f.expand_state(1, std::vector<EssentialStep>{-255, 1});
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(f.edge_move(0, i), steps[i]) << i;
    EXPECT_EQ(f.edge_label(0, i), steps[i]) << "the label a writer reads, " << i;
  }
  EXPECT_EQ(f.edge_move(1, 0), -255);
  EXPECT_EQ(f.edge_move(1, 1), 1);

  EssentialGraph<EssentialMove> d{3};
  d.add_state(no_state, d.payload().add_marking({}, {}), std::span<const std::int32_t>{});
  const std::vector<EssentialMove> moves{{2, 0}, {1, 255}, {1, 256}, {0, 1 << 20}};
  d.expand_state(0, moves);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(d.edge_move(0, i), moves[i]) << i;
    // A move's label is its transition alone, whereas a step is its own label.
    EXPECT_EQ(d.edge_label(0, i), moves[i].transition) << i;
  }
}

// Without the stopping test the store answers from its hash indexes alone:
// every state is found again after they have grown many times, and after
// the clocks have left the byte range.
TEST(EssentialStore, HashedStatesFoundAgainAfterGrowing) {
  EssentialGraph<EssentialMove> g{2};
  EssentialStore store(g, EssentialStoreSettings{false, false});
  const List enabled{0, 1};
  std::vector<SparseMarking> markings;
  for (std::int32_t k = 0; k < 50; ++k) markings.push_back(SparseMarking{{0, 1}, {1, k + 1}});
  std::vector<StateIndex> stored;
  // All 4000 candidates differ: below 3000 no two i agree modulo both 97 and 200, and from 3000 on
  // the second clock is 300 + i, at least 3300.
  const auto clocks_of = [](std::int32_t i) { return List{i % 97, i < 3000 ? i % 200 : 300 + i}; };
  for (std::int32_t i = 0; i < 4000; ++i) {
    const List clocks = clocks_of(i);
    const InsertOutcome r =
        store.insert_essential_state(EssentialCandidate{markings[i % 50], enabled, clocks}, no_state);
    ASSERT_EQ(r.kind, InsertKind::new_state) << i;
    stored.push_back(r.state);
  }
  // The 4000 states share 50 markings, and each marking is counted once.
  EXPECT_EQ(store.marking_counter(), 50u);
  for (std::int32_t i = 0; i < 4000; ++i) {
    const List clocks = clocks_of(i);
    EssentialCandidate c{markings[i % 50], enabled, clocks};
    // Odd rounds hand over the node and even rounds leave it to be found from the marking; both
    // must reach the same state.
    if (i % 2 == 1) c.node = g.payload().marking_node(stored[i]);  // the caller knows the node
    const InsertOutcome r = store.insert_essential_state(c, no_state);
    ASSERT_EQ(r.kind, InsertKind::known_state) << i;
    EXPECT_EQ(r.state, stored[i]) << i;
    EXPECT_EQ(List(g.clocks(r.state).begin(), g.clocks(r.state).end()), clocks) << i;
  }
  EXPECT_TRUE(store.isavl()) << "no tree: nothing to unbalance";
}

}  // namespace
}  // namespace vesk::essential
