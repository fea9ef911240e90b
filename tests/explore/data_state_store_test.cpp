// The store of data states: the word beside the marking keys each state.
#include <gtest/gtest.h>

#include <vector>

#include "explore/marking/marking_store.hpp"

namespace vesk::marking {
namespace {

// Two places p and q in one-bit lanes.
std::vector<std::uint32_t> marking_of(const MarkingGraph& g, std::int32_t p, std::int32_t q) {
  std::vector<std::uint32_t> w(g.layout().words(), 0);
  g.layout().set(w.data(), 0, p);
  g.layout().set(w.data(), 1, q);
  return w;
}

TEST(DataStateStore, WordsComeFirstAndCompareSigned) {
  MarkingGraph g(2, 0, true);
  MarkingStore store(g);
  const auto p = marking_of(g, 1, 0);
  const auto pq = marking_of(g, 1, 1);
  EXPECT_EQ(store.insert_marking(p.data(), no_state, nullptr, false, 0).kind, InsertKind::new_state);
  // -1 is below 0 although its bits are larger, whatever the markings.
  EXPECT_EQ(store.insert_marking(pq.data(), no_state, nullptr, false, ~DataWord{0}).kind,
            InsertKind::new_state);
  EXPECT_EQ(store.left(store.root()), 1u);
  EXPECT_EQ(store.insert_marking(p.data(), no_state, nullptr, false, 7).kind, InsertKind::new_state);
  const InsertResult again = store.insert_marking(p.data(), no_state, nullptr, false, 7);
  EXPECT_EQ(again.kind, InsertKind::old_state);
  EXPECT_EQ(again.state, 2u);
  EXPECT_EQ(g.data_word(1), ~DataWord{0});
  EXPECT_EQ(g.marked_count(1, 1), 1);
  EXPECT_TRUE(store.isavl());
}

TEST(DataStateStore, StoppingTestLooksAtMarkingsOnly) {
  MarkingGraph g(2, 0, true);
  MarkingStore store(g);
  const auto p = marking_of(g, 1, 0);
  const auto pq = marking_of(g, 1, 1);
  const StoppingTestContext context{0, false};
  EXPECT_EQ(store.insert_marking(p.data(), no_state, &context, false, 0).kind, InsertKind::new_state);
  // The same marking with another word is another state, not a witness.
  EXPECT_EQ(store.insert_marking(p.data(), 0, &context, false, 5).kind, InsertKind::new_state);
  EXPECT_EQ(store.insert_marking(p.data(), 0, &context, false, 5).kind, InsertKind::old_state);
  // A strict cover is a witness whatever the two words.
  const InsertResult w = store.insert_marking(pq.data(), 0, &context, false, 9);
  EXPECT_EQ(w.kind, InsertKind::witness);
  EXPECT_EQ(w.covered, 0u);
  EXPECT_EQ(g.data_word(w.state), 9u);
}

}  // namespace
}  // namespace vesk::marking
