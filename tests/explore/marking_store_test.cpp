#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "explore/marking/marking_store.hpp"
#include "net/marking.hpp"

namespace vesk::marking {
namespace {

using Cells = SparseMarking;

std::vector<std::uint32_t> encode(const MarkingLayout& layout, const Cells& m) {
  std::vector<std::uint32_t> w(layout.words(), 0);
  for (const MarkingCell& c : m) layout.set(w.data(), static_cast<std::uint32_t>(c.place), c.count);
  return w;
}

// The plain order written directly over the cell runs.
int reference_plain(const Cells& a, const Cells& b) {
  for (std::size_t i = 0;; ++i) {
    if (i == a.size() || i == b.size()) {
      return a.size() == b.size() ? 0 : (i == a.size() ? -1 : 1);
    }
    if (a[i].place != b[i].place) return a[i].place < b[i].place ? -1 : 1;
    if (a[i].count != b[i].count) return a[i].count < b[i].count ? -1 : 1;
  }
}

Cells random_marking(std::mt19937& rng, std::uint32_t places, std::int32_t max_count) {
  Cells m;
  std::uniform_int_distribution<std::int32_t> count(0, max_count);
  for (std::uint32_t p = 0; p < places; ++p) {
    const std::int64_t spread = std::int64_t{count(rng)} * count(rng);
    const std::int32_t c = spread > max_count ? 0 : count(rng);
    if (c != 0) m.push_back(MarkingCell{static_cast<PlaceIndex>(p), c});
  }
  return m;
}

TEST(MarkingLayout, StoresEveryCountThatFitsAndWidensOnDemand) {
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u, 32u}) {
    const MarkingLayout layout(37, bits);
    std::vector<std::uint32_t> w(layout.words(), 0);
    const std::int32_t top = bits == 32 ? 0x7fffffff : static_cast<std::int32_t>((1u << bits) - 1);
    for (std::uint32_t p = 0; p < 37; ++p) layout.set(w.data(), p, (p % 3 == 0) ? top : 0);
    for (std::uint32_t p = 0; p < 37; ++p) EXPECT_EQ(layout.get(w.data(), p), p % 3 == 0 ? top : 0);
    EXPECT_TRUE(layout.fits(top));
    EXPECT_EQ(layout.fits(top + (bits == 32 ? 0 : 1)), bits == 32);
  }
  EXPECT_EQ(MarkingLayout::bits_for(1), 1u);
  EXPECT_EQ(MarkingLayout::bits_for(3), 2u);
  EXPECT_EQ(MarkingLayout::bits_for(5), 4u);
  EXPECT_EQ(MarkingLayout::bits_for(70000), 32u);
  EXPECT_EQ(MarkingLayout::bits_for(-1), 32u);
}

// The dense orders agree with the orders defined over sparse cell runs, at
// every lane width, including omega and markings that are prefixes of others.
TEST(MarkingOrders, AgreeWithTheSparseDefinitions) {
  std::mt19937 rng(7);
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u, 32u}) {
    const std::int32_t max_count = bits == 32 ? 9 : static_cast<std::int32_t>((1u << bits) - 1);
    const MarkingLayout layout(21, bits);
    for (int round = 0; round < 4000; ++round) {
      Cells a = random_marking(rng, 21, max_count);
      Cells b = round % 3 == 0 ? a : random_marking(rng, 21, max_count);
      if (round % 5 == 0 && !b.empty()) b.pop_back();  // a prefix
      if (bits == 32 && round % 7 == 0 && !a.empty()) a.front().count = omega_count;
      const auto wa = encode(layout, a);
      const auto wb = encode(layout, b);
      EXPECT_EQ(static_cast<int>(plain_order(layout, wa.data(), wb.data())), reference_plain(a, b));
      const MarkingComparison ref = compare_markings(a, b);
      const int ref_order = ref.order == MarkingOrder::less ? -1 : ref.order == MarkingOrder::equal ? 0 : 1;
      EXPECT_EQ(static_cast<int>(covering_order(layout, wa.data(), wb.data())), ref_order);
      bool no_omega = true;
      for (const auto& c : a) no_omega &= c.count != omega_count;
      if (no_omega) {
        EXPECT_EQ(covered_by(layout, wa.data(), wb.data()), ref.covered);
      }
    }
  }
}

TEST(MarkingOrders, DifferBetweenPlainAndCovering) {
  const MarkingLayout layout(2, 4);
  const auto a = encode(layout, {{0, 1}});
  const auto b = encode(layout, {{1, 1}});
  const auto empty = encode(layout, {});
  EXPECT_EQ(plain_order(layout, a.data(), b.data()), Order::less);
  EXPECT_EQ(covering_order(layout, a.data(), b.data()), Order::greater);
  EXPECT_EQ(plain_order(layout, empty.data(), a.data()), Order::less);
  EXPECT_EQ(covering_order(layout, empty.data(), b.data()), Order::less);
}

// A persistent AVL tree written straight from the store's description, to
// check that the intrusive tree takes exactly the same shape.
struct RefNode {
  int key;
  int height;
  std::shared_ptr<RefNode> l, r;
};
using RefTree = std::shared_ptr<RefNode>;
int h(const RefTree& t) { return t ? t->height : 0; }
RefTree node(int k, RefTree l, RefTree r) {
  const int hh = 1 + std::max(h(l), h(r));
  return std::make_shared<RefNode>(RefNode{k, hh, std::move(l), std::move(r)});
}
template <class Less>
RefTree ref_insert(const RefTree& t, int key, Less less) {
  if (!t) return node(key, nullptr, nullptr);
  if (key == t->key) return t;
  if (less(key, t->key)) {
    RefTree l2 = ref_insert(t->l, key, less);
    if (h(l2) - h(t->r) != 2) return node(t->key, l2, t->r);
    if (h(l2->r) < h(l2->l)) return node(l2->key, l2->l, node(t->key, l2->r, t->r));
    const RefTree& m = l2->r;
    return node(m->key, node(l2->key, l2->l, m->l), node(t->key, m->r, t->r));
  }
  RefTree r2 = ref_insert(t->r, key, less);
  if (h(r2) - h(t->l) != 2) return node(t->key, t->l, r2);
  if (h(r2->l) < h(r2->r)) return node(r2->key, node(t->key, t->l, r2->l), r2->r);
  const RefTree& m = r2->l;
  return node(m->key, node(t->key, t->l, m->l), node(r2->key, m->r, r2->r));
}

// Compares shapes; keys of the reference are the store's state numbers.
bool same_shape(const MarkingStore& store, StateIndex s, const RefTree& t) {
  if (s == no_state || !t) return s == no_state && !t;
  return static_cast<int>(s) == t->key && store.height(s) == t->height &&
         same_shape(store, store.left(s), t->l) && same_shape(store, store.right(s), t->r);
}

TEST(MarkingStore, TreeShapeMatchesThePersistentTreeInBothOrders) {
  std::mt19937 rng(11);
  for (const bool covering : {false, true}) {
    MarkingGraph graph(6, 3);
    graph.widen(4);
    MarkingStore store(graph);
    std::vector<std::vector<std::uint32_t>> keys;
    RefTree ref;
    const auto less = [&](int a, int b) {
      const MarkingLayout& l = graph.layout();
      return (covering ? covering_order(l, keys[b].data(), keys[a].data()) == Order::greater
                       : plain_order(l, keys[a].data(), keys[b].data()) == Order::less);
    };
    const StoppingTestContext none_covers{no_state, true};
    for (int i = 0; i < 3000; ++i) {
      const auto w = encode(graph.layout(), random_marking(rng, 6, 5));
      // The depth-first test with no linked state never counts a covered
      // state except state 0; keep state 0 covered by nothing by making it full.
      const auto first = encode(graph.layout(), {{0, 15}, {1, 15}, {2, 15}, {3, 15}, {4, 15}, {5, 15}});
      const std::vector<std::uint32_t>& m = i == 0 ? first : w;
      const InsertResult r = store.insert_marking(m.data(), no_state, covering ? &none_covers : nullptr);
      ASSERT_NE(r.kind, InsertKind::witness);
      if (r.kind == InsertKind::new_state) {
        keys.push_back(m);
        ref = ref_insert(ref, static_cast<int>(r.state), less);
      } else {
        ASSERT_EQ(r.kind, InsertKind::old_state);
        std::vector<std::uint32_t> stored(graph.layout().words());
        EXPECT_EQ(plain_order(graph.layout(), graph.marking_words(r.state, stored.data()), m.data()), Order::equal);
      }
    }
    EXPECT_TRUE(same_shape(store, store.root(), ref));
    EXPECT_TRUE(store.isavl());
    EXPECT_EQ(store.created(), keys.size());
  }
}

TEST(MarkingStore, InsertsFindsAndRotates) {
  MarkingGraph graph(1, 1);
  graph.widen(4);
  MarkingStore store(graph);
  const MarkingLayout& l = graph.layout();
  const auto low = encode(l, {{0, 1}});
  const auto high = encode(l, {{0, 3}});
  const auto middle = encode(l, {{0, 2}});
  InsertResult r = store.insert_marking(low.data(), no_state, nullptr);
  EXPECT_EQ(r.kind, InsertKind::new_state);
  EXPECT_EQ(r.state, 0u);
  EXPECT_EQ(store.height(0), 1);
  r = store.insert_marking(low.data(), no_state, nullptr);
  EXPECT_EQ(r.kind, InsertKind::old_state);
  EXPECT_EQ(r.state, 0u);
  EXPECT_EQ(graph.slot_count(), 1u);
  store.insert_marking(high.data(), no_state, nullptr);
  r = store.insert_marking(middle.data(), no_state, nullptr);
  EXPECT_EQ(store.root(), r.state);  // the double rotation lifts the middle key
  EXPECT_EQ(store.left(r.state), 0u);
  EXPECT_EQ(store.right(r.state), 1u);
  EXPECT_TRUE(store.isavl());
}

TEST(MarkingStore, StoppingTestFollowsTheParentChainBreadthFirst) {
  MarkingGraph graph(2, 1);
  graph.widen(4);
  MarkingStore store(graph);
  const MarkingLayout& l = graph.layout();
  const auto m0 = encode(l, {{0, 1}});
  const auto m1 = encode(l, {{1, 1}});
  const auto m2 = encode(l, {{0, 2}});
  const auto m3 = encode(l, {{0, 1}, {1, 2}});
  StoppingTestContext ctx{no_state, false};
  EXPECT_EQ(store.insert_marking(m0.data(), no_state, &ctx).kind, InsertKind::new_state);
  // {p1:1} does not cover {p0:1}; stored with parent 0.
  ctx.parent = 0;
  EXPECT_EQ(store.insert_marking(m1.data(), 0, &ctx).state, 1u);
  // {p0:1, p1:2} strictly covers state 1, which is not on the chain of a
  // child of state 0, and state 0 ({p0:1}), which is.
  ctx.parent = 0;
  InsertResult r = store.insert_marking(m3.data(), 0, &ctx);
  EXPECT_EQ(r.kind, InsertKind::witness);
  EXPECT_EQ(r.covered, 0u);
  EXPECT_EQ(r.state, 2u);
  EXPECT_EQ(graph.link(2), 0u);
  // The witness took a number but is not in the tree.
  ctx.parent = 1;
  r = store.insert_marking(m2.data(), 1, &ctx);
  EXPECT_EQ(r.kind, InsertKind::witness);  // chain 1 -> 0 reaches state 0
  EXPECT_EQ(r.state, 3u);
  // With a parent chain that avoids state 0 the covered state does not count.
  graph.set_link(1, no_state);
  ctx.parent = 1;
  const auto m4 = encode(l, {{0, 3}});
  r = store.insert_marking(m4.data(), 1, &ctx);
  EXPECT_EQ(r.kind, InsertKind::new_state);
  EXPECT_EQ(r.state, 4u);
  EXPECT_EQ(store.created(), 3u);
}

TEST(MarkingStore, DepthFirstStoppingTestCountsLinkedStatesAndStateZero) {
  MarkingGraph graph(1, 1);
  graph.widen(4);
  MarkingStore store(graph);
  const MarkingLayout& l = graph.layout();
  const auto m0 = encode(l, {{0, 1}});
  const auto m1 = encode(l, {{0, 2}});
  StoppingTestContext ctx{no_state, true};
  store.insert_marking(m0.data(), no_state, &ctx);
  ctx.parent = 7;  // not read by the depth-first test
  const InsertResult r = store.insert_marking(m1.data(), 0, &ctx);
  EXPECT_EQ(r.kind, InsertKind::witness);
  EXPECT_EQ(r.covered, 0u);
}

TEST(MarkingGraph, ReleasingTheTreeKeepsMarkingsAndWideningKeepsCounts) {
  MarkingGraph graph(5, 2);
  MarkingStore store(graph);
  std::vector<Cells> ms = {{{0, 1}}, {{1, 1}, {4, 1}}, {}};
  for (const Cells& m : ms) store.insert_marking(encode(graph.layout(), m).data(), no_state, nullptr);
  graph.widen(16);
  const auto big = encode(graph.layout(), {{2, 60000}});
  store.insert_marking(big.data(), no_state, nullptr);
  ms.push_back({{2, 60000}});
  EXPECT_TRUE(store.isavl());
  const std::uint64_t before = store.space_size();
  store.release();
  EXPECT_TRUE(store.isavl());
  EXPECT_LT(store.space_size(), before);
  for (StateIndex s = 0; s < ms.size(); ++s) EXPECT_EQ(graph.marking(s), ms[s]);
}

// Edges hold target and label in one word while the state numbers leave
// room; past that both are stored apart, and nothing read changes.
TEST(MarkingGraph, EdgesKeepTargetAndLabelWhenTheirWordsAreSplit) {
  MarkingGraph graph(1, 4096);  // 12 bits of label: about a million states fit beside it
  const std::uint32_t word = 0;
  graph.add_state(&word, no_state);
  const std::vector<std::int32_t> first = {0, 17, 4095};
  graph.expand_state(0, first);
  graph.set_edge_target(0, 0, 0);
  graph.set_edge_target(0, 1, not_fireable_target);
  const auto check_first = [&] {
    ASSERT_EQ(graph.edge_count(0), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(graph.edge_label(0, i), first[i]);
    EXPECT_EQ(graph.edge_target(0, 0), 0u);
    EXPECT_TRUE(graph.edge_not_fireable(0, 1));
    EXPECT_TRUE(graph.edge_pending(0, 2));
  };
  check_first();
  const StateIndex many = StateIndex{1} << 20;
  while (graph.slot_count() < many) graph.add_state(&word, 0);
  check_first();
  graph.expand_state(1, std::vector<std::int32_t>{4095});
  graph.set_edge_target(1, 0, many - 1);
  EXPECT_EQ(graph.edge_target(1, 0), many - 1);
  EXPECT_EQ(graph.edge_label(1, 0), 4095);
}

// Without kept edges only the state expanded last has any.
TEST(MarkingGraph, EdgesNotKeptLastOnlyAsLongAsTheirStateIsTheLastExpanded) {
  MarkingGraph graph(1, 3);
  graph.keep_edges(false);
  const std::uint32_t word = 0;
  graph.add_state(&word, no_state);
  graph.add_state(&word, 0);
  graph.expand_state(0, std::vector<std::int32_t>{0, 2});
  graph.set_edge_target(0, 1, 1);
  EXPECT_EQ(graph.edge_count(0), 2u);
  EXPECT_EQ(graph.edge_target(0, 1), 1u);
  EXPECT_EQ(graph.edge_label(0, 1), 2);
  graph.expand_state(1, std::vector<std::int32_t>{1});
  EXPECT_EQ(graph.edge_count(0), 0u);
  ASSERT_EQ(graph.edge_count(1), 1u);
  EXPECT_EQ(graph.edge_label(1, 0), 1);
  EXPECT_TRUE(graph.edge_pending(1, 0));
}

}  // namespace
}  // namespace vesk::marking

namespace vesk::marking {
namespace {

// Markings with a constant token count: none strictly covers another.
std::vector<std::uint32_t> conserving_marking(const MarkingLayout& layout, std::mt19937& rng) {
  std::vector<std::uint32_t> w(layout.words(), 0);
  std::vector<std::int32_t> counts(layout.places(), 0);
  std::uniform_int_distribution<std::uint32_t> place(0, layout.places() - 1);
  for (int token = 0; token < 6; ++token) ++counts[place(rng)];
  for (std::uint32_t p = 0; p < layout.places(); ++p) layout.set(w.data(), p, counts[p]);
  return w;
}

// The index (and the tree it builds late) answers exactly as the tree
// does, over plain markings and over compressed ones (keys, codes that
// widen, lanes widened under them).
TEST(MarkingStoreIndex, AnswersAndShapesAsTheTreeAlone) {
  using Use = MarkingStore::IndexUse;
  for (const bool compress : {false, true}) {
    for (const Use use :
         {Use::without_stopping_test, Use::stopping_test_cannot_succeed, Use::stopping_test_possible}) {
      const bool covering = use != Use::without_stopping_test;
      const std::uint32_t places = compress ? 40 : 5;
      MarkingGraph plain_graph(places, 1);
      MarkingGraph indexed_graph(places, 1);
      if (compress) indexed_graph.compress(0);
      plain_graph.widen(4);
      indexed_graph.widen(4);
      MarkingStore plain(plain_graph);
      MarkingStore indexed(indexed_graph);
      indexed.enable_index(use);
      std::mt19937 rng(3);
      for (int i = 0; i < 6000; ++i) {
        if (i == 3000) {
          plain_graph.widen(8);
          indexed_graph.widen(8);
        }
        const auto m = conserving_marking(plain_graph.layout(), rng);
        const StateIndex parent = plain_graph.slot_count() == 0 ? no_state : 0;
        const StoppingTestContext ctx{parent, false};
        const InsertResult a = plain.insert_marking(m.data(), parent, covering ? &ctx : nullptr);
        const InsertResult b = indexed.insert_marking(m.data(), parent, covering ? &ctx : nullptr, i % 2 == 0);
        ASSERT_EQ(a.kind, b.kind) << i;
        ASSERT_EQ(a.state, b.state) << i;
      }
      EXPECT_EQ(indexed_graph.codec().key_words() < indexed_graph.layout().words(), compress);
      EXPECT_EQ(plain.created(), indexed.created());
      ASSERT_EQ(plain.root(), indexed.root());
      for (StateIndex s = 0; s < plain_graph.slot_count(); ++s) {
        EXPECT_EQ(plain.left(s), indexed.left(s));
        EXPECT_EQ(plain.right(s), indexed.right(s));
        EXPECT_EQ(plain.height(s), indexed.height(s));
        ASSERT_EQ(plain_graph.marking(s), indexed_graph.marking(s)) << s;
      }
      EXPECT_TRUE(indexed.isavl());
      // Widening re-encodes the markings under the index.
      indexed_graph.widen(16);
      const auto again = encode(indexed_graph.layout(), plain_graph.marking(7));
      EXPECT_EQ(indexed.insert_marking(again.data(), 0, nullptr).state, 7u);
      EXPECT_EQ(indexed_graph.marking(7), plain_graph.marking(7));
    }
  }
}

// An index grown many times (capacities that are no power of two, probe
// runs that wrap around the end) still finds every stored marking, and the
// tree it builds late is the tree alone's.
TEST(MarkingStoreIndex, FindsEveryMarkingAfterGrowing) {
  MarkingGraph plain_graph(8, 1);
  MarkingGraph indexed_graph(8, 1);
  plain_graph.widen(4);
  indexed_graph.widen(4);
  MarkingStore plain(plain_graph);
  MarkingStore indexed(indexed_graph);
  indexed.enable_index(MarkingStore::IndexUse::without_stopping_test);
  // Distinct markings: the digits of k, four bits a place.
  const auto marking = [&](std::uint32_t k) {
    Cells cells;
    for (PlaceIndex p = 0; p < 8; ++p) {
      if (const auto c = static_cast<TokenCount>((k >> (4 * p)) & 15); c != 0) cells.push_back({p, c});
    }
    return encode(indexed_graph.layout(), cells);
  };
  constexpr std::uint32_t count = 20000;
  for (std::uint32_t round = 0; round < 2; ++round) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t k = (i * 2654435761u) & 0xffffff;
      const auto m = marking(k);
      const InsertResult a = plain.insert_marking(m.data(), no_state, nullptr);
      const InsertResult b = indexed.insert_marking(m.data(), no_state, nullptr);
      ASSERT_EQ(b.kind, round == 0 ? InsertKind::new_state : InsertKind::old_state) << i;
      ASSERT_EQ(a.state, b.state) << i;
    }
  }
  EXPECT_EQ(indexed_graph.slot_count(), count);
  ASSERT_EQ(plain.root(), indexed.root());
  EXPECT_TRUE(indexed.isavl());
}

// With the tree kept aside, a marking that may be a witness is answered by
// the descent of the tree built first: the same witness, the same tree.
TEST(MarkingStoreIndex, WitnessFoundAsByTheTreeAlone) {
  MarkingGraph plain_graph(4, 1);
  MarkingGraph indexed_graph(4, 1);
  MarkingStore plain(plain_graph);
  MarkingStore indexed(indexed_graph);
  indexed.enable_index(MarkingStore::IndexUse::stopping_test_possible);
  // A chain of parents 0 -> 1 -> 2 -> 3 in which the fourth marking
  // strictly covers the first; the fifth, a child of 1, covers nothing.
  const std::vector<Cells> chain = {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{0, 1}, {3, 1}}, {{2, 1}, {3, 1}}};
  std::size_t witnesses = 0;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const StateIndex parent = k == 0 ? no_state : k == 4 ? 1 : static_cast<StateIndex>(k - 1);
    const StoppingTestContext ctx{parent, false};
    const auto m = encode(plain_graph.layout(), chain[k]);
    const InsertResult a = plain.insert_marking(m.data(), parent, &ctx);
    // The second and third cover nothing on their chains, and the caller knows it.
    const InsertResult b = indexed.insert_marking(m.data(), parent, &ctx, k == 1 || k == 2);
    witnesses += a.kind == InsertKind::witness;
    ASSERT_EQ(a.kind, b.kind) << k;
    ASSERT_EQ(a.state, b.state) << k;
    ASSERT_EQ(a.covered, b.covered) << k;
  }
  EXPECT_EQ(witnesses, 1u);
  EXPECT_EQ(indexed_graph.slot_count(), 5u);
  EXPECT_EQ(plain_graph.slot_count(), 5u);
  ASSERT_EQ(plain.root(), indexed.root());
  for (StateIndex s = 0; s < plain_graph.slot_count(); ++s) {
    EXPECT_EQ(plain.height(s), indexed.height(s)) << s;
    EXPECT_EQ(plain.left(s), indexed.left(s)) << s;
    EXPECT_EQ(plain.right(s), indexed.right(s)) << s;
  }
  EXPECT_TRUE(indexed.isavl());
}

}  // namespace
}  // namespace vesk::marking
