#include "explore/marking/stopping_chain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "explore/marking/marking_store.hpp"

namespace vesk::marking {
namespace {

// The state nearest to s on the chain of parents from s (up to the initial
// state) that m strictly covers, or none: the test that the store's descent
// makes on the states of the chain it meets.
StateIndex covered_chain_state(const MarkingGraph& g, StateIndex s, const std::uint32_t* m) {
  const MarkingLayout& layout = g.layout();
  std::vector<std::uint32_t> scratch(layout.words());
  for (StateIndex c = s; c != no_state; c = g.link(c)) {
    const std::uint32_t* y = g.marking_words(c, scratch.data());
    if (covered_by(layout, y, m) && covering_order(layout, y, m) != Order::equal) return c;
    if (g.number(c) <= 0) break;
  }
  return no_state;
}

// A random net of token moves between places, some with a gain or a loss
// (weights up to `weight`): markings come back along a chain, so that a
// gain makes the successor cover states far up its chain.
ExplorationNet random_net(std::mt19937& rng, std::uint32_t places, std::uint32_t transitions,
                          std::int32_t weight, const SparseMarking& initial) {
  std::uniform_int_distribution<std::uint32_t> place(0, places - 1);
  std::uniform_int_distribution<std::int32_t> w(1, weight);
  std::vector<TransitionTables> tables;
  for (std::uint32_t t = 0; t < transitions; ++t) {
    std::vector<std::int32_t> change(places, 0);
    for (std::uint32_t moves = 1 + rng() % 2; moves-- > 0;) {
      const std::int32_t n = w(rng);
      change[place(rng)] -= n;
      change[place(rng)] += n;
    }
    const std::uint32_t kind = rng() % 4;
    if (kind == 0) change[place(rng)] += w(rng);
    if (kind == 1) change[place(rng)] -= w(rng);
    TransitionTables tt;
    for (std::uint32_t p = 0; p < places; ++p) {
      if (change[p] != 0) tt.effect.push_back(MarkingCell{static_cast<PlaceIndex>(p), change[p]});
    }
    tables.push_back(tt);
  }
  return ExplorationNet(places, initial, tables, {}, {});
}

// Explores a random net breadth-first in one lane width, parents as links,
// and at every state compares the chain's answer per successor with the
// walk over the chain; successors within -b or not are drawn at random.
// The nets are not explored to the end: the first few thousand states,
// about one child each, give chains of every shape (long, shared, with
// equal and repeated token totals) and successors that cover states far up
// their chain. Half the graphs keep their markings compressed, from the
// start or from some state on, so that the summaries kept by state live
// through the codec's new shapes and through the switch from plain
// markings; the dense words of s are then handed over in some rounds, and
// in some the summaries of new states are handed over as they are stored.
// Some rounds skip the walk at some states, so that the chain held is not
// always that of the state before.
TEST(StoppingChain, WitnessFreeExactlyWhenNoChainStateIsStrictlyCovered) {
  std::mt19937 rng(26);
  std::size_t covered = 0;
  std::size_t free = 0;
  std::size_t far = 0;  // covered states above s
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u, 32u}) {
    for (int round = 0; round < 32; ++round) {
      const bool compressed = round % 2 == 1;
      const std::uint32_t places = 2 + rng() % (round % 3 == 0 ? 6 : round % 3 == 1 ? 70 : 400);
      const auto top = static_cast<std::int32_t>(bits == 32 ? 1000 : (1u << bits) - 1);
      SparseMarking initial;
      for (std::uint32_t p = 0; p < places; ++p) {
        if (rng() % 2 == 0) initial.push_back(MarkingCell{static_cast<PlaceIndex>(p), 1 + std::int32_t(rng() % top)});
      }
      const ExplorationNet net = random_net(rng, places, 2 + rng() % 12, bits == 1 ? 1 : 3, initial);
      MarkingGraph g(places, net.transition_count());
      g.widen(bits);
      if (compressed) g.compress(round % 4 == 1 ? 0 : 700);
      const MarkingLayout& layout = g.layout();
      std::vector<std::uint32_t> words(layout.words(), 0);
      std::vector<std::uint32_t> here(layout.words());
      for (const MarkingCell& c : initial) layout.set(words.data(), static_cast<std::uint32_t>(c.place), c.count);
      g.add_state(words.data(), no_state);

      StoppingChain chain;
      std::vector<std::int32_t> transitions;
      std::vector<std::uint32_t> successors;
      std::vector<std::uint32_t> overflow;
      std::vector<std::uint8_t> witness_free;
      for (StateIndex s = 0; s < g.slot_count() && s < 3000; ++s) {
        transitions.clear();
        successors.clear();
        overflow.clear();
        for (std::uint32_t t = 0; t < net.transition_count(); ++t) {
          std::vector<std::uint32_t> m(layout.words());
          std::copy_n(g.marking_words(s, m.data()), layout.words(), m.begin());
          bool fires = true;
          for (const MarkingCell& c : net.effect(t)) {
            const std::int32_t v = layout.get(m.data(), static_cast<std::uint32_t>(c.place)) + c.count;
            fires = fires && v >= 0 && v <= top;
            if (fires) layout.set(m.data(), static_cast<std::uint32_t>(c.place), v);
          }
          if (!fires) continue;
          transitions.push_back(static_cast<std::int32_t>(t));
          successors.insert(successors.end(), m.begin(), m.end());
          overflow.push_back(rng() % 8 == 0 ? 0u : no_state);
        }
        const std::uint32_t* dense = compressed && round % 8 < 4 ? g.marking_words(s, here.data()) : nullptr;
        const bool walked = round % 5 != 4 || rng() % 3 != 0;
        if (walked) {
          chain.mark_witness_free(g, net, s, {transitions, successors.data(), overflow, dense}, witness_free);
          ASSERT_EQ(witness_free.size(), transitions.size());
        }
        int children = 0;
        for (std::size_t i = 0; i < transitions.size(); ++i) {
          if (overflow[i] != no_state) continue;
          const std::uint32_t* m = successors.data() + i * layout.words();
          const StateIndex c = covered_chain_state(g, s, m);
          const bool expected = c == no_state;
          if (walked) {
            ASSERT_EQ(witness_free[i] != 0, expected) << bits << "-bit lanes, state " << s << ", successor " << i;
            ++(expected ? free : covered);
            far += c != no_state && c != s;
          }
          // Some successors become states, children of s: about one per
          // state, so that chains grow long. The store's descent meets only
          // some states of the chain, so a covering successor may be stored.
          if ((expected || rng() % 4 == 0) && children < 2 && rng() % 2 == 0) {
            const StateIndex child = g.add_state(m, s);
            if (round % 3 != 2) chain.stored(g, s, i, child, m);
            ++children;
          }
        }
      }
    }
  }
  // Both answers were met often, and coverings far up the chains too.
  EXPECT_GT(covered, 500u);
  EXPECT_GT(free, 500u);
  EXPECT_GT(far, 500u);
}

// The marked places kept of a state stored are those of its summary, in
// every width and length (a vector's worth of words and a few more).
TEST(StoppingChain, MarkedPlacesAloneAsInTheSummary) {
  std::mt19937 rng(5);
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u, 32u}) {
    for (std::uint32_t places = 1; places < 700; places += 1 + places / 4) {
      MarkingGraph g(places, 1);
      g.widen(bits);
      const MarkingLayout& layout = g.layout();
      for (int round = 0; round < 8; ++round) {
        std::vector<std::uint32_t> w(layout.words(), 0);
        for (std::uint32_t p = 0; p < places; ++p) {
          if (rng() % (round + 2) == 0) layout.set(w.data(), p, 1 + std::int32_t(rng() % 3 % ((1u << std::min(bits, 16u)) - 1)));
        }
        EXPECT_EQ(StoppingChain::marked_fold(layout, w.data()), StoppingChain::summarise(layout, w.data()).marked)
            << bits << "-bit lanes, " << places << " places";
      }
    }
  }
}

// A token moved away (a to b) and brought back with a new one on c: the
// successor covers the state before the move, by a place that the state
// expanded lacks; the same move back alone only comes back to it. The three
// places lie in different words in every width.
TEST(StoppingChain, ATokenBroughtBackWithAnotherCoversTheStateBeforeIt) {
  constexpr std::uint32_t a = 0;
  constexpr std::uint32_t b = 40;
  constexpr std::uint32_t c = 70;
  const ExplorationNet net(71, {{a, 1}}, {TransitionTables{{{a, -1}, {b, 1}}, {}, {}},
                                          TransitionTables{{{a, 1}, {b, -1}, {c, 1}}, {}, {}},
                                          TransitionTables{{{a, 1}, {b, -1}}, {}, {}}},
                           {}, {});
  for (const std::uint32_t bits : {1u, 2u, 4u, 8u, 16u, 32u}) {
    MarkingGraph g(71, 3);
    g.widen(bits);
    const MarkingLayout& layout = g.layout();
    std::vector<std::uint32_t> m(layout.words(), 0);
    layout.set(m.data(), a, 1);
    g.add_state(m.data(), no_state);
    layout.set(m.data(), a, 0);
    layout.set(m.data(), b, 1);
    g.add_state(m.data(), 0);
    std::vector<std::uint32_t> successors(2 * layout.words(), 0);
    layout.set(successors.data(), a, 1);
    layout.set(successors.data(), c, 1);
    layout.set(successors.data() + layout.words(), a, 1);
    const std::vector<std::int32_t> transitions{1, 2};
    const std::vector<std::uint32_t> overflow{no_state, no_state};
    StoppingChain chain;
    std::vector<std::uint8_t> witness_free;
    chain.mark_witness_free(g, net, 0, {{}, nullptr, {}}, witness_free);
    chain.mark_witness_free(g, net, 1, {transitions, successors.data(), overflow}, witness_free);
    EXPECT_EQ(witness_free, (std::vector<std::uint8_t>{0, 1})) << bits << "-bit lanes";
  }
}

}  // namespace
}  // namespace vesk::marking
