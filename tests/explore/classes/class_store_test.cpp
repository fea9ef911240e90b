#include "explore/classes/class_store.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "domain_fixtures.hpp"
#include "explore/classes/class_domains.hpp"
#include "naive_domain.hpp"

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

// The time-bound domains without their signature: the store then sweeps its
// class trees, in their order, as it does for the polyhedra.
struct TreeSweptDomains {
  static int order(const PackedDomain& a, const PackedDomain& b) { return TimeBoundDomains::order(a, b); }
  static bool includes(const PackedDomain& outer, const PackedDomain& inner) {
    return TimeBoundDomains::includes(outer, inner);
  }
};

// The inclusion lists give every answer the tree sweep gives: random strict
// domains of a few markings (some tightened copies of others, some not
// closed), inserted into both stores, a fifth of them by equality so that
// stored classes include one another, also after the stores were entered
// again, and into stores that find their markings by hash.
TEST(ClassStore, InclusionListsAnswerAsTheTreeSweep) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> pick(0, 2);
  const std::vector<TransitionIndex> names = {0, 1, 2};
  std::vector<testing::Packed> pool[3];
  FiringDomain d;
  PackedBuffer buffer;
  for (std::size_t m = 0; m < 3; ++m) {
    const std::size_t n = m + 1;
    for (int k = 0; k < 60; ++k) {
      naive::StrictDbm base = naive::random_strict(rng, n);
      for (int t = 0; t < 3; ++t) {
        naive::to_domain(base, std::span(names).first(n), d);
        // Now and then a bound loosened after the closure.
        if (t == 2 && n > 1) d.upper[0] = testing::tb_infinity;
        pool[m].push_back(testing::copy_of(hash_firing_domain(d, buffer)));
        std::uniform_int_distribution<std::size_t> node(0, n);
        const std::size_t a = node(rng);
        const std::size_t b = node(rng);
        if (a != b && base.at(a, b) < naive::strict_inf) base.constrain(a, b, base.at(a, b) - 1);
        if (!base.close()) break;
      }
    }
  }
  // With and without the stopping test, and with markings found by hash.
  for (const int variant : {0, 1, 2}) {
    ClassStoreSettings settings{true, variant == 1, false};
    settings.trees_unobserved = variant == 2;
    ClassGraph listed_graph, swept_graph;
    ClassStore<TimeBoundDomains> listed(listed_graph, settings);
    ClassStore<TreeSweptDomains> swept(swept_graph, settings);
    std::vector<ClassIndex> live;
    for (int round = 0; round < 4000; ++round) {
      const std::size_t m = static_cast<std::size_t>(pick(rng));
      std::uniform_int_distribution<std::size_t> any(0, pool[m].size() - 1);
      const testing::Packed& p = pool[m][any(rng)];
      const SparseMarking marking({{static_cast<PlaceIndex>(m), 1}});
      ClassCandidate c;
      c.marking = marking;
      c.hash = p.hash;
      c.bounds = p.bounds;
      c.keys = p.keys;
      c.transitions = std::span(names).first(m + 1);
      c.labels = c.transitions;
      // Now and then by equality, as the class refinement inserts its
      // pieces: classes then include one another.
      const bool by_inclusion = round % 5 != 0;
      const ClassInsertResult a = listed.insert_class(c, no_class, by_inclusion);
      const ClassInsertResult b = swept.insert_class(c, no_class, by_inclusion);
      ASSERT_EQ(a.kind, b.kind) << "round " << round;
      ASSERT_EQ(a.state, b.state) << "round " << round;
      if (round % 1000 == 999 && !settings.trees_unobserved) {
        // Entered again as the class refinement does, with the live classes.
        live.clear();
        for (ClassIndex s = 0; s < listed_graph.slot_count(); ++s) {
          if (listed_graph.status(s) != ClassStatus::subsumed) live.push_back(s);
        }
        listed.reenter_classes(live);
        swept.reenter_classes(live);
      }
    }
    ASSERT_EQ(listed_graph.slot_count(), swept_graph.slot_count());
    for (ClassIndex s = 0; s < listed_graph.slot_count(); ++s) {
      ASSERT_EQ(listed_graph.status(s), swept_graph.status(s));
      if (listed_graph.status(s) == ClassStatus::subsumed) {
        ASSERT_EQ(listed_graph.subsumed_by(s), swept_graph.subsumed_by(s));
      }
    }
    EXPECT_EQ(listed.creation_counter(), swept.creation_counter());
    EXPECT_EQ(listed.subsumed_counter(), swept.subsumed_counter());
    EXPECT_GT(listed.subsumed_counter(), 100);
    EXPECT_GT(listed.creation_counter() - static_cast<std::int32_t>(listed_graph.slot_count()), 100);
    EXPECT_TRUE(listed.isavl());
  }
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
