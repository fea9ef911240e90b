#include "explore/classes/class_store.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesk::classes {
namespace {

// Domains of one variable [lo, hi]: ordered by (lo, hi); inclusion of
// intervals.
struct IntervalDomains {
  static int order(const PackedDomain& a, const PackedDomain& b) {
    for (std::size_t i = 0; i < a.bounds.size(); ++i) {
      if (a.bounds[i] != b.bounds[i]) return a.bounds[i] < b.bounds[i] ? -1 : 1;
    }
    return 0;
  }
  static bool includes(const PackedDomain& outer, const PackedDomain& inner) {
    return outer.bounds[0] <= inner.bounds[0] && inner.bounds[1] <= outer.bounds[1];
  }
};

struct Fixture {
  ClassGraph graph;
  ClassStore<IntervalDomains> store;
  std::vector<std::vector<std::int32_t>> words;
  const std::vector<std::int32_t> transitions{0};

  explicit Fixture(ClassStoreSettings s) : store(graph, s) {}

  ClassInsertResult insert(const SparseMarking& m, std::int32_t lo, std::int32_t hi,
                           ClassIndex parent = no_class) {
    words.push_back({lo, hi});
    ClassCandidate c;
    c.marking = m;
    c.bounds = words.back();
    c.transitions = transitions;
    c.labels = transitions;
    return store.insert_class(c, parent);
  }
};

SparseMarking marking(std::initializer_list<MarkingCell> cells) { return SparseMarking(cells); }

TEST(ClassStore, EqualClassesAreFoundAndNewOnesNumberedInOrder) {
  Fixture f({false, false, false});
  const ClassInsertResult a = f.insert(marking({{0, 1}}), 0, 2);
  ASSERT_EQ(a.kind, ClassInsertKind::added);
  EXPECT_EQ(f.graph.number(a.state), 0);
  const ClassInsertResult b = f.insert(marking({{1, 1}}), 0, 2);
  const ClassInsertResult c = f.insert(marking({{0, 1}}), 1, 2);
  EXPECT_EQ(b.kind, ClassInsertKind::added);
  EXPECT_EQ(c.kind, ClassInsertKind::added);
  EXPECT_EQ(f.graph.number(c.state), 2);
  // Classes of one marking share its node.
  EXPECT_EQ(f.graph.marking_node(a.state), f.graph.marking_node(c.state));
  const ClassInsertResult again = f.insert(marking({{0, 1}}), 1, 2);
  EXPECT_EQ(again.kind, ClassInsertKind::existing);
  EXPECT_EQ(again.state, c.state);
  EXPECT_EQ(f.store.creation_counter(), 2);
  EXPECT_EQ(f.store.marking_counter(), 2u);
  EXPECT_TRUE(f.store.isavl());
}

TEST(ClassStore, InclusionDropsIncludedCandidatesAndSubsumesIncludedClasses) {
  Fixture f({true, false, false});
  const ClassIndex a = f.insert(marking({{0, 1}}), 1, 2).state;
  const ClassIndex b = f.insert(marking({{0, 1}}), 3, 4).state;
  // Included in a: not stored, but it consumed an id.
  const ClassInsertResult inner = f.insert(marking({{0, 1}}), 1, 1);
  EXPECT_EQ(inner.kind, ClassInsertKind::existing);
  EXPECT_EQ(inner.state, a);
  EXPECT_TRUE(f.store.changed());
  EXPECT_EQ(f.store.creation_counter(), 2);
  // Including both a and b: both subsumed by the new class, which takes id 3.
  const ClassInsertResult outer = f.insert(marking({{0, 1}}), 0, 5);
  ASSERT_EQ(outer.kind, ClassInsertKind::added);
  EXPECT_EQ(f.graph.number(outer.state), 3);
  EXPECT_EQ(f.graph.status(a), ClassStatus::subsumed);
  EXPECT_EQ(f.graph.status(b), ClassStatus::subsumed);
  EXPECT_EQ(f.store.subsumed_counter(), 2);
  // An equal domain found on a subsumed class answers the live class.
  EXPECT_EQ(f.insert(marking({{0, 1}}), 1, 2).state, outer.state);
}

TEST(ClassStore, WithoutInclusionAnIncludedDomainIsANewClass) {
  Fixture f({false, false, false});
  f.insert(marking({{0, 1}}), 0, 5);
  EXPECT_EQ(f.insert(marking({{0, 1}}), 1, 2).kind, ClassInsertKind::added);
  EXPECT_FALSE(f.store.changed());
}

TEST(ClassStore, StoppingTestFindsCoveredAncestorsOnly) {
  Fixture bf({false, true, false});
  const ClassIndex root = bf.insert(marking({{0, 1}}), 0, 1).state;
  const ClassIndex child = bf.insert(marking({{1, 1}}), 0, 1, root).state;
  // The first insertion compares nothing; an equal marking is no witness.
  EXPECT_EQ(bf.insert(marking({{1, 1}}), 0, 1, child).kind, ClassInsertKind::existing);
  // Strictly covering the root's marking, with the root on the parent chain.
  const ClassInsertResult w = bf.insert(marking({{0, 1}, {1, 1}}), 0, 1, child);
  ASSERT_EQ(w.kind, ClassInsertKind::witness);
  EXPECT_EQ(w.covered, root);
  EXPECT_EQ(bf.graph.number(w.state), 2);
  // The witness took an id: the next class gets the one after it.
  EXPECT_EQ(bf.insert(marking({{2, 1}}), 0, 1, no_class).state, w.state + 1);
  EXPECT_EQ(bf.graph.number(w.state + 1), 3);

  // With no parent chain nothing is an ancestor.
  Fixture none({false, true, false});
  none.insert(marking({{0, 1}}), 0, 1);
  EXPECT_EQ(none.insert(marking({{0, 2}}), 0, 1, no_class).kind, ClassInsertKind::added);
}

TEST(ClassStore, DepthFirstAncestorsAreTheLinkedClassesAndTheInitialOne) {
  Fixture f({false, true, true});
  const ClassIndex root = f.insert(marking({{0, 1}}), 0, 1).state;
  const ClassIndex a = f.insert(marking({{1, 1}}), 0, 1, root).state;
  EXPECT_EQ(f.insert(marking({{0, 2}}), 0, 1, a).kind, ClassInsertKind::witness);
  // A class taken off the depth-first stack no longer counts.
  f.graph.set_link(a, no_class);
  EXPECT_EQ(f.insert(marking({{1, 2}}), 0, 1, root).kind, ClassInsertKind::added);
}

TEST(ClassStore, PairOrder) {
  using O = MarkingOrder;
  EXPECT_EQ(compare_pair_order(marking({{0, 1}}), marking({{1, 1}})), O::less);
  EXPECT_EQ(compare_pair_order(marking({{0, 2}}), marking({{0, 1}})), O::greater);
  EXPECT_EQ(compare_pair_order(marking({{0, 1}}), marking({{0, 1}, {2, 1}})), O::less);
  EXPECT_EQ(compare_pair_order(marking({}), marking({})), O::equal);
}

}  // namespace
}  // namespace vesk::classes
