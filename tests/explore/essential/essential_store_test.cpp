/*
 * Checks how a store sorts each candidate state, made of a marking, enabled transitions, clocks
 * and a data word, into new, known or witness, the last when its marking strictly covers an
 * ancestor's. The fixture builds candidates and hands them to the store, which records them in the
 * graph; the tests then read kinds, numbers and links back from both. Insertion order matters,
 * because numbers, parents and the shape of the search trees follow from it.
 */
#include "explore/essential/essential_store.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace vesk::essential {
namespace {

using List = std::vector<std::int32_t>;

struct Fixture {
  EssentialGraph<EssentialMove> graph{4};
  EssentialStore store;
  std::deque<SparseMarking> markings;  // the candidates' parts stay put
  std::deque<List> lists;

  explicit Fixture(EssentialStoreSettings s, bool data_states = false) : store(graph, s) {
    if (data_states) graph.payload().hold_data_states();
  }

  // A candidate without a parent has no chain of ancestors, so it comes out as new or known even
  // with the stopping test on.
  InsertOutcome insert(SparseMarking m, List clocks, StateIndex parent = no_state, DataWord data = 0) {
    markings.push_back(std::move(m));
    lists.push_back(List(clocks.size(), 0));  // one transition per clock
    for (std::size_t i = 0; i < clocks.size(); ++i) lists.back()[i] = static_cast<std::int32_t>(i);
    // This reference survives the next push_back because a deque does not move its elements when
    // it grows at an end; with a vector it could dangle.
    const List& enabled = lists.back();
    lists.push_back(std::move(clocks));
    return store.insert_essential_state(EssentialCandidate{markings.back(), enabled, lists.back(), data},
                                        parent);
  }
};

TEST(EssentialStore, NewKnownAndSharedMarkings) {
  Fixture f({false, false});
  EXPECT_TRUE(f.store.isavl());
  const InsertOutcome a = f.insert({}, {});
  ASSERT_EQ(a.kind, InsertKind::new_state);
  EXPECT_EQ(f.graph.number(a.state), 0) << "nothing enabled: empty clocks, number 0";
  const InsertOutcome b = f.insert({{0, 1}}, {0, 2});
  const InsertOutcome c = f.insert({{0, 1}}, {1, 2}, b.state);
  ASSERT_EQ(c.kind, InsertKind::new_state);
  // Numbers start at 0, so three new states leave the counter at 2, the number of the latest one.
  EXPECT_EQ(f.store.creation_counter(), 2);
  EXPECT_EQ(f.store.marking_counter(), 2u) << "a second state under a stored marking";
  EXPECT_EQ(f.graph.payload().marking_node(b.state), f.graph.payload().marking_node(c.state));
  EXPECT_EQ(f.graph.link(c.state), b.state);
  EXPECT_EQ(f.graph.cursor(c.state), 2);
  EXPECT_EQ(f.graph.component(c.state), -1);
  const InsertOutcome again = f.insert({{0, 1}}, {1, 2});
  EXPECT_EQ(again.kind, InsertKind::known_state);
  EXPECT_EQ(again.state, c.state);
  EXPECT_EQ(f.store.creation_counter(), 2);
  EXPECT_EQ(f.store.marking_counter(), 2u);
  for (std::int32_t k = 0; k < 40; ++k) f.insert({{0, 2 + k % 7}, {3, k}}, {k % 3});
  EXPECT_TRUE(f.store.isavl());
}

TEST(EssentialStore, StoppingTestOnTheChainOfParents) {
  Fixture f({true, false});
  const InsertOutcome s0 = f.insert({{0, 1}}, {0});
  const InsertOutcome s1 = f.insert({{1, 1}}, {0}, s0.state);
  // A state below s1 whose marking strictly covers s1's.
  const InsertOutcome w = f.insert({{1, 2}}, {0}, s1.state);
  ASSERT_EQ(w.kind, InsertKind::witness);
  EXPECT_EQ(w.covered, s1.state);
  EXPECT_EQ(f.graph.number(w.state), 2);
  EXPECT_EQ(f.store.creation_counter(), 2) << "the witness takes a number";
  EXPECT_EQ(f.store.marking_counter(), 2u) << "but stores nothing";
  // Covers s1's marking too, but s1 is no ancestor of s0.
  EXPECT_EQ(f.insert({{1, 1}, {2, 1}}, {0}, s0.state).kind, InsertKind::new_state);
  EXPECT_EQ(f.insert({{0, 1}}, {0}, s1.state).kind, InsertKind::known_state)
      << "an equal marking never gives a witness";
}

TEST(EssentialStore, StoppingTestDepthFirstLooksAtLinks) {
  Fixture f({true, true});
  const InsertOutcome s0 = f.insert({{0, 1}}, {0});
  const InsertOutcome s1 = f.insert({{1, 1}}, {0}, s0.state);
  f.graph.set_link(s1.state, no_state);  // s1 left the path
  // The marking covers s1's, 2 against 1 on place 1, but s1's link was cleared, so it no longer
  // counts as an ancestor.
  EXPECT_EQ(f.insert({{1, 2}}, {0}, s0.state).kind, InsertKind::new_state);
  // s1's link no longer leads to s0, so walking links from the parent would miss it; s0 has no
  // link either, yet must still count.
  const InsertOutcome w = f.insert({{0, 2}}, {0}, s1.state);
  ASSERT_EQ(w.kind, InsertKind::witness) << "the initial state is always on the path";
  EXPECT_EQ(w.covered, s0.state);
}

TEST(EssentialStore, WitnessNamesTheRootOfTheCoveredStateTree) {
  Fixture f({true, false});
  const InsertOutcome s0 = f.insert({{0, 1}}, {0});
  const InsertOutcome s1 = f.insert({{0, 1}}, {1}, s0.state);
  const InsertOutcome s2 = f.insert({{0, 1}}, {2}, s1.state);
  // The three states share one marking, which this candidate covers. Adding clocks 0, 1, 2 in
  // ascending order rotates 1 to the root, so s1 is reported although s2 is the direct parent.
  const InsertOutcome w = f.insert({{0, 1}, {1, 1}}, {0}, s2.state);
  ASSERT_EQ(w.kind, InsertKind::witness);
  EXPECT_EQ(w.covered, s1.state) << "three clocks 0, 1, 2: the tree's root holds 1";
}

}  // namespace
}  // namespace vesk::essential

namespace vesk::essential {
namespace {

TEST(EssentialStore, EveryStoredStateIsFoundAgainWithAndWithoutTheStoppingTest) {
  for (const bool stopping_test : {false, true}) {
    Fixture f({stopping_test, false});
    std::vector<StateIndex> stored;
    for (std::int32_t k = 0; k < 3000; ++k) {
      // Since k = 13 * (k / 13) + k % 13, each k gets its own marking and all 3000 are new. Some
      // cover earlier ones, as k = 14 with 2 and 2 tokens covers k = 0 with 1 and 1, but no parent
      // is given, so no witness arises.
      const InsertOutcome r = f.insert({{0, 1 + k % 13}, {2, 1 + k / 13}}, {k % 5, k % 3});
      if (r.kind == InsertKind::new_state) stored.push_back(r.state);
    }
    EXPECT_EQ(stored.size(), 3000u);
    for (std::int32_t k = 0; k < 3000; ++k) {
      const InsertOutcome r = f.insert({{0, 1 + k % 13}, {2, 1 + k / 13}}, {k % 5, k % 3});
      ASSERT_EQ(r.kind, InsertKind::known_state) << k;
      EXPECT_EQ(r.state, stored[static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(f.store.creation_counter(), 2999);
    EXPECT_TRUE(f.store.isavl());
  }
}

}  // namespace
}  // namespace vesk::essential

namespace vesk::essential {
namespace {

TEST(EssentialStore, DataStatesDifferByTheirWords) {
  for (const bool stopping_test : {false, true}) {
    SCOPED_TRACE(stopping_test ? "stopping test" : "no stopping test");
    Fixture f({stopping_test, false}, true);
    const InsertOutcome a = f.insert({{0, 1}}, {0}, no_state, 5);
    const InsertOutcome b = f.insert({{0, 1}}, {0}, a.state, ~DataWord{0});
    ASSERT_EQ(b.kind, InsertKind::new_state) << "an equal marking with another word covers nothing";
    EXPECT_EQ(f.store.marking_counter(), 2u);
    EXPECT_EQ(f.graph.data_word(b.state), ~DataWord{0});
    EXPECT_EQ(f.insert({{0, 1}}, {0}, b.state, 5).state, a.state);
    EXPECT_EQ(f.insert({{0, 1}}, {0}, b.state, ~DataWord{0}).state, b.state);
    // Markings repeat every 3 steps, clocks every 2 and words every 7, so 200 steps meet only 42
    // combinations and the rest are already known. k = 30 even repeats b: its word 2 - 3 equals
    // the all-ones word.
    for (std::int32_t k = 0; k < 200; ++k) {
      f.insert({{0, 1 + k % 3}}, {k % 2}, no_state, static_cast<DataWord>(k % 7) - 3);
    }
    for (std::int32_t k = 0; k < 200; ++k) {
      EXPECT_EQ(f.insert({{0, 1 + k % 3}}, {k % 2}, no_state, static_cast<DataWord>(k % 7) - 3).kind,
                InsertKind::known_state);
    }
    EXPECT_TRUE(f.store.isavl());
  }
}

TEST(EssentialStore, StoppingTestOnDataStatesLooksAtMarkingsOnly) {
  Fixture f({true, false}, true);
  const InsertOutcome s0 = f.insert({{0, 1}}, {0}, no_state, 1);
  // Strict covering compares 2 tokens with 1 on place 0; the differing words play no part.
  const InsertOutcome w = f.insert({{0, 2}}, {0}, s0.state, 2);
  ASSERT_EQ(w.kind, InsertKind::witness);
  EXPECT_EQ(w.covered, s0.state);
  EXPECT_EQ(f.graph.data_word(w.state), 2u) << "the witness keeps the candidate's word";
}

}  // namespace
}  // namespace vesk::essential
