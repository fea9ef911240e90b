#include "explore/classes/firing_domain.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "domain_fixtures.hpp"
#include "naive_domain.hpp"

namespace vesk::classes {
namespace {

using namespace testing;
using Words = std::vector<BoundWord>;
using Keys = std::vector<std::int32_t>;

// ---------------------------------------------------------------------------
// Packing and hash

struct PackCase {
  const char* name;
  Words lower, upper, table;
  Words bounds;
  Keys keys;
  std::uint32_t hash;
};

TEST(ListTightDomainEntries, WorkedExamples) {
  const std::vector<PackCase> cases = {
      {"empty", {}, {}, {}, {}, {}, 0},
      {"[2,5]", {2}, {5}, {0}, {2, 5}, {}, 37},
      {"[2,w[", {2}, {inf}, {0}, {2, inf}, {}, 17},
      {"one listed entry", {1, 2}, {4, 6}, {0, 1, 5, 0}, {1, 2, 4, 6, 1}, {1}, 188},
      {"an infinite row lists nothing", {1, 2}, {inf, 6}, {0, -5, 5, 0}, {1, 2, inf, 6}, {}, 170},
      // h = 2^28 exactly after the row stays; 4h + 1 wraps to 0x40000001.
      {"no reduction at 2^28", {1 << 27}, {0}, {0}, {1 << 27, 0}, {}, 0x40000001u},
      // Row 1 gives 2^28 + 1, reduced to 1 before row 0 enters: 2 + 2^29, then
      // 2^30 + 4, reduced to 4. Unreduced, the second doubling would wrap
      // negative and stay.
      {"reduction before the next row",
       {1 << 29, 1 << 27},
       {0, 1},
       {0, -(1 << 27), 1 - (1 << 29), 0},
       {1 << 29, 1 << 27, 0, 1},
       {},
       4 * 4 + 2},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Working w(c.lower, c.upper, c.table);
    PackedBuffer buffer;
    const PackedDomain p = list_tight_domain_entries(w.domain, buffer);
    EXPECT_EQ(Words(p.bounds.begin(), p.bounds.end()), c.bounds);
    EXPECT_EQ(Keys(p.keys.begin(), p.keys.end()), c.keys);
    EXPECT_EQ(p.hash, c.hash);
    EXPECT_EQ(p.transitions.data(), w.transitions.data());
  }
}

TEST(HashFiringDomain, OpenBitsListEntriesButStayOutOfTheHash) {
  // Lower bound 3 closed and open: same hash, different words.
  Working closed_lower({closed(3)}, {closed(5)}, {closed(0)});
  Working open_lower({open(3)}, {closed(5)}, {closed(0)});
  PackedBuffer a, b;
  const PackedDomain pa = hash_firing_domain(closed_lower.domain, a);
  const PackedDomain pb = hash_firing_domain(open_lower.domain, b);
  EXPECT_EQ(pa.hash, 4u * (2 * 3 + 5) + 1);
  EXPECT_EQ(pa.hash, pb.hash);
  EXPECT_NE(pa.bounds[0], pb.bounds[0]);

  // [1,4] and [2,6]: entry [0][1] equal to its implied bound 2 is not listed;
  // made open it is strictly tighter and listed. A negative value enters the
  // hash by its sign: lower -1 in row 1.
  Working equal({closed(1), closed(2)}, {closed(4), closed(6)}, {closed(0), closed(2), closed(5), closed(0)});
  Working tighter({closed(1), closed(2)}, {closed(4), closed(6)}, {closed(0), open(2), closed(5), closed(0)});
  EXPECT_TRUE(hash_firing_domain(equal.domain, a).keys.empty());
  const PackedDomain listed = hash_firing_domain(tighter.domain, b);
  EXPECT_EQ(Keys(listed.keys.begin(), listed.keys.end()), Keys{1});
  EXPECT_EQ(listed.bounds.back(), open(2));

  // An infinite upper bound, open or closed, lists nothing and adds 0.
  Working infinite_row({closed(1), closed(2)}, {static_cast<BoundWord>(plus_infinity | open_bit), closed(6)},
                       {closed(0), closed(-9), closed(5), closed(0)});
  const PackedDomain p = hash_firing_domain(infinite_row.domain, a);
  EXPECT_TRUE(p.keys.empty());
  // rows folded from the last: h = 2*2 + 6 = 10, then 2*(2*10 + 1) + 0 = 42.
  EXPECT_EQ(p.hash, 4u * 42 + 2);
}

TEST(PackDomain, InfiniteLowerBoundIsUndef) {
  PackedBuffer buffer;
  Working integer({-inf}, {5}, {0});
  EXPECT_THROW(list_tight_domain_entries(integer.domain, buffer), Undef);
  Working time_bound({static_cast<BoundWord>(minus_infinity)}, {closed(5)}, {closed(0)});
  EXPECT_THROW(hash_firing_domain(time_bound.domain, buffer), Undef);
}

// ---------------------------------------------------------------------------
// Expansion

TEST(TabulateFromIntArray, DefaultsComeFromTheBoundsAndKeysOverrideThem) {
  const Packed packed{0, {closed(1), closed(2), closed(4), tb_infinity, closed(7)}, {1}, {4, 9}};
  FiringDomain d;
  tabulate_from_int_array(packed.view(), d);
  EXPECT_EQ(d.transitions.data(), packed.transitions.data());
  EXPECT_EQ(d.lower, (Words{closed(1), closed(2)}));
  EXPECT_EQ(d.upper, (Words{closed(4), tb_infinity}));
  EXPECT_EQ(d.table, (Words{closed(0), closed(7), tb_infinity, closed(0)}));
}

TEST(TabulateFromIntArray, OpennessSpreadsAndTheEarlierOfTwoKeysWins) {
  const Packed packed{0, {closed(1), open(2), open(4), closed(6), closed(4), closed(3)}, {2, 2}, {0, 1}};
  FiringDomain d;
  d.table.assign(9, closed(99));  // a reused buffer is fully rewritten
  tabulate_from_int_array(packed.view(), d);
  // row 0: (0, 4 - 2 open); row 1: (6 - 1, overridden by the first key: 4; 0)
  EXPECT_EQ(d.table, (Words{closed(0), open(2), closed(4), closed(0)}));
}

TEST(ExpandPackedDomain, EmptyAndMalformedInput) {
  FiringDomain d;
  expand_packed_domain(Packed{}.view(), d);
  EXPECT_EQ(d.n, 0u);
  EXPECT_TRUE(d.table.empty());
  EXPECT_THROW(expand_packed_domain(Packed{0, {0, 1, 0}, {1}, {0}}.view(), d), InternalError);
  EXPECT_THROW(expand_packed_domain(Packed{0, {0, 1, 0}, {}, {0}}.view(), d), InternalError);
  // An implied bound beyond the 30-bit range.
  EXPECT_THROW(expand_packed_domain(Packed{0, {-5, 0, 0x3ffffffe, 0}, {}, {0, 1}}.view(), d), BoundOverflow);
}

// Packing then expanding a normal domain gives it back, in both forms.
TEST(PackedDomainProperty, RoundTripOfClosedDomains) {
  std::mt19937 rng(11);
  std::bernoulli_distribution coin(0.5);
  FiringDomain d, back;
  PackedBuffer buffer;
  const std::vector<TransitionIndex> names = {0, 1, 2, 3, 4, 5};
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = static_cast<std::size_t>(round % 6);
    naive::to_domain(naive::random_closed(rng, n), std::span(names).first(n), d);
    expand_packed_domain(list_tight_domain_entries(d, buffer), back);
    ASSERT_EQ(back.table, d.table);
    ASSERT_EQ(back.lower, d.lower);
    ASSERT_EQ(back.upper, d.upper);

    // The same domain with open bounds: an entry equal in value to its
    // implied bound takes the implied word (open when a bound is), a
    // tighter one a random open bit.
    FiringDomain& t = d;
    for (std::size_t i = 0; i < n; ++i) {
      t.lower[i] = static_cast<BoundWord>(encode_bound(t.lower[i], coin(rng)));
      t.upper[i] =
          t.upper[i] == inf ? tb_infinity : static_cast<BoundWord>(encode_bound(t.upper[i], coin(rng)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        BoundWord& e = t.at(i, j);
        if (i == j) {
          e = closed(0);
        } else if (t.upper[i] == tb_infinity) {
          e = tb_infinity;
        } else {
          const auto implied = TimeBounds::difference(t.upper[i], t.lower[j]);
          e = e == implied.value ? TimeBounds::narrow(implied)
                                 : static_cast<BoundWord>(encode_bound(e, coin(rng)));
        }
      }
    }
    tabulate_from_int_array(hash_firing_domain(t, buffer), back);
    ASSERT_EQ(back.table, t.table);
  }
}

// ---------------------------------------------------------------------------
// Order

TEST(ComparePackedDomains, OrderCases) {
  const Packed a{9, {1, 2, 4, 6, 1}, {1}, {0, 1}};
  EXPECT_EQ(compare_packed_domains(a.view(), a.view()), DomainOrder::equal);
  EXPECT_EQ(compare_packed_domains_signed(a.view(), a.view()), DomainOrder::equal);

  // n = 0: the hashes alone; the hash compares as a signed word.
  EXPECT_EQ(compare_packed_domains(Packed{1, {}, {}, {}}.view(), Packed{2, {}, {}, {}}.view()),
            DomainOrder::less);
  EXPECT_EQ(compare_packed_domains(Packed{0x80000000u, {}, {}, {}}.view(), Packed{1, {}, {}, {}}.view()),
            DomainOrder::less);

  // A proper prefix of the keys orders first, whatever the bounds.
  const Packed prefix{9, {9, 9, 9, 9, 9}, {1}, {0, 1}};
  const Packed longer{9, {0, 0, 0, 0, 0, 0}, {1, 2}, {0, 1}};
  EXPECT_EQ(compare_packed_domains(prefix.view(), longer.view()), DomainOrder::less);
  EXPECT_EQ(compare_packed_domains_signed(longer.view(), prefix.view()), DomainOrder::greater);

  // Bounds differing in the open bit: after the closed word unsigned, before
  // it signed.
  const Packed closed_word{5, {closed(3), closed(4)}, {}, {0}};
  const Packed open_word{5, {open(3), closed(4)}, {}, {0}};
  EXPECT_EQ(compare_packed_domains(open_word.view(), closed_word.view()), DomainOrder::greater);
  EXPECT_EQ(compare_packed_domains_signed(open_word.view(), closed_word.view()), DomainOrder::less);
}

// ---------------------------------------------------------------------------
// Inclusion

struct InclusionCase {
  const char* name;
  Packed outer, inner;
  bool included;
};

TEST(CompareClassDomains, TimeBoundCases) {
  const BoundWord open_infinity = static_cast<BoundWord>(plus_infinity | open_bit);
  const std::vector<InclusionCase> cases = {
      {"no transition", {}, {}, true},
      {"equal",
       {0, {closed(1), closed(2), closed(4), closed(6), open(1)}, {1}, {0, 1}},
       {0, {closed(1), closed(2), closed(4), closed(6), open(1)}, {1}, {0, 1}},
       true},
      {"closed lower 3 holds open 3",
       {0, {closed(3), closed(5)}, {}, {0}},
       {0, {open(3), closed(5)}, {}, {0}},
       true},
      {"open lower 3 misses closed 3",
       {0, {open(3), closed(5)}, {}, {0}},
       {0, {closed(3), closed(5)}, {}, {0}},
       false},
      {"infinite outer upper",
       {0, {closed(0), open_infinity}, {}, {0}},
       {0, {closed(0), closed(9)}, {}, {0}},
       true},
      {"infinite inner upper",
       {0, {closed(0), closed(9)}, {}, {0}},
       {0, {closed(0), tb_infinity}, {}, {0}},
       false},
      {"open upper 4 inside closed 4",
       {0, {closed(0), closed(4)}, {}, {0}},
       {0, {closed(0), open(4)}, {}, {0}},
       true},
      // outer lists x1 - x0 <= 1; inner's row 1 is unbounded.
      {"outer entry over an inner infinite row",
       {0, {closed(0), closed(0), closed(5), closed(5), closed(1)}, {2}, {0, 1}},
       {0, {closed(0), closed(0), closed(5), tb_infinity}, {}, {0, 1}},
       false},
      // inner's implied x1 - x0 <= 5 - 0 is looser than outer's 1.
      {"outer entry tighter than inner's implied bound",
       {0, {closed(0), closed(0), closed(5), closed(5), closed(1)}, {2}, {0, 1}},
       {0, {closed(0), closed(0), closed(5), closed(5)}, {}, {0, 1}},
       false},
      {"outer entry met by inner's implied bound",
       {0, {closed(0), closed(0), closed(5), closed(5), closed(1)}, {2}, {0, 1}},
       {0, {closed(4), closed(0), closed(5), closed(5)}, {}, {0, 1}},
       true},
      {"inner-only entry",
       {0, {closed(0), closed(0), closed(5), closed(5)}, {}, {0, 1}},
       {0, {closed(0), closed(0), closed(5), closed(5), closed(-2)}, {1}, {0, 1}},
       true},
      {"shared entry, open inside closed",
       {0, {closed(0), closed(0), closed(5), closed(5), closed(2)}, {1}, {0, 1}},
       {0, {closed(0), closed(0), closed(5), closed(5), open(2)}, {1}, {0, 1}},
       true},
  };
  for (const InclusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_class_domains(c.outer.view(), c.inner.view()), c.included);
  }
}

// The packed inclusion test of the integer form agrees with the pointwise
// comparison of the closed matrices.
TEST(CompareClassDomainsInt, AgreesWithPointwiseComparisonOfClosedMatrices) {
  std::mt19937 rng(5);
  FiringDomain d;
  PackedBuffer buffer;
  const std::vector<TransitionIndex> names = {0, 1, 2, 3, 4};
  int included = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::size_t n = static_cast<std::size_t>(round % 5);
    const naive::Dbm outer = naive::random_closed(rng, n);
    const naive::Dbm inner = round % 3 == 0 ? naive::random_closed(rng, n) : naive::tightened(rng, outer);
    bool pointwise = true;
    for (std::size_t k = 0; k < outer.d.size(); ++k) pointwise = pointwise && inner.d[k] <= outer.d[k];
    naive::to_domain(outer, std::span(names).first(n), d);
    const Packed po = copy_of(list_tight_domain_entries(d, buffer));
    naive::to_domain(inner, std::span(names).first(n), d);
    const Packed pi = copy_of(list_tight_domain_entries(d, buffer));
    ASSERT_EQ(compare_class_domains_int(po.view(), pi.view()), pointwise) << "round " << round;
    ASSERT_EQ(compare_packed_domains_signed(po.view(), pi.view()) == DomainOrder::equal, outer == inner);
    included += pointwise ? 1 : 0;
  }
  EXPECT_GT(included, 500);  // the cases are not all one-sided
}

// Inclusion can only add bits: over random pairs, many of them included one
// in the other, in both forms (strict bounds for the time-bound form).
TEST(DomainSignature, AnIncludingDomainsBitsAreSetInTheIncludedOne) {
  std::mt19937 rng(17);
  FiringDomain d;
  PackedBuffer buffer;
  const std::vector<TransitionIndex> names = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int included = 0;
  int ruled_out = 0;
  for (int round = 0; round < 3000; ++round) {
    // Up to 9 variables, so that entries share bits.
    const std::size_t n = static_cast<std::size_t>(round % 10);
    Packed po, pi;
    if (round % 2 == 0) {
      const naive::Dbm outer = naive::random_closed(rng, n);
      const naive::Dbm inner = round % 3 == 0 ? naive::random_closed(rng, n) : naive::tightened(rng, outer);
      naive::to_domain(outer, std::span(names).first(n), d);
      po = copy_of(list_tight_domain_entries(d, buffer));
      naive::to_domain(inner, std::span(names).first(n), d);
      pi = copy_of(list_tight_domain_entries(d, buffer));
    } else {
      const naive::StrictDbm outer = naive::random_strict(rng, n);
      naive::StrictDbm inner = outer;
      std::uniform_int_distribution<std::size_t> node(0, n);
      for (int k = 0; k < 2; ++k) {
        const std::size_t a = node(rng);
        const std::size_t b = node(rng);
        if (a != b && inner.at(a, b) < naive::strict_inf) inner.constrain(a, b, inner.at(a, b) - k - 1);
      }
      if (round % 3 == 0 || !inner.close()) inner = naive::random_strict(rng, n);
      naive::to_domain(outer, std::span(names).first(n), d);
      po = copy_of(hash_firing_domain(d, buffer));
      naive::to_domain(inner, std::span(names).first(n), d);
      pi = copy_of(hash_firing_domain(d, buffer));
    }
    const bool integer = round % 2 == 0;
    const std::uint64_t so =
        integer ? domain_signature<IntegerBounds>(po.view()) : domain_signature<TimeBounds>(po.view());
    const std::uint64_t si =
        integer ? domain_signature<IntegerBounds>(pi.view()) : domain_signature<TimeBounds>(pi.view());
    const bool includes = integer ? compare_class_domains_int(po.view(), pi.view())
                                  : compare_class_domains(po.view(), pi.view());
    if (includes) {
      ++included;
      ASSERT_EQ(so & ~si, 0u) << "round " << round;
    } else if ((so & ~si) != 0) {
      ++ruled_out;
    }
  }
  EXPECT_GT(included, 600);
  EXPECT_GT(ruled_out, 600);  // the summary tells many pairs apart
}

// ---------------------------------------------------------------------------
// Tightening

TEST(ScanTransitionBounds, TightensThroughTheOtherBounds) {
  Working w({closed(1), closed(2)}, {tb_infinity, closed(6)}, {closed(0), closed(1), tb_infinity, closed(0)});
  scan_transition_bounds<TimeBounds>(w.domain);
  EXPECT_EQ(w.domain.upper, (Words{closed(7), closed(6)}));
  EXPECT_EQ(w.domain.lower, (Words{closed(1), closed(2)}));
  EXPECT_EQ(w.domain.table, (Words{closed(0), closed(1), closed(5), closed(0)}));
}

TEST(ScanTransitionBounds, RaisesLowerBoundsAndKeepsOpenness) {
  // x0 in [3,5], x0 - x1 < 1: x1 > 2.
  Working w({closed(3), closed(0)}, {closed(5), tb_infinity}, {closed(0), open(1), tb_infinity, closed(0)});
  scan_transition_bounds<TimeBounds>(w.domain);
  EXPECT_EQ(w.domain.lower, (Words{closed(3), open(2)}));
  EXPECT_EQ(w.domain.upper, (Words{closed(5), tb_infinity}));
  EXPECT_EQ(w.domain.table[1], open(1));
}

TEST(ScanTransitionBounds, NeverLoosensAndStoresNoOutOfRangeWord) {
  Working tight({closed(2), closed(2)}, {closed(2), closed(2)}, {closed(0), closed(0), closed(0), closed(0)});
  const Words before = tight.domain.table;
  scan_transition_bounds<TimeBounds>(tight.domain);
  EXPECT_EQ(tight.domain.table, before);

  // Large entries whose sums leave the range are not binding and pass.
  const BoundWord big = 0x30000000;
  Working large({0, 0}, {big, big}, {0, big, big, 0});
  scan_transition_bounds<IntegerBounds>(large.domain);
  EXPECT_EQ(large.domain.table, (Words{0, big, big, 0}));
  // A lower bound driven past the range raises.
  Working beyond({big, 0}, {big, inf}, {0, -big, inf, 0});
  EXPECT_THROW(scan_transition_bounds<IntegerBounds>(beyond.domain), BoundOverflow);
}

}  // namespace
}  // namespace vesk::classes
