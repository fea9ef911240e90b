#include "explore/marking/marking_codec.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "explore/marking/marking_graph.hpp"

namespace vesk::marking {
namespace {

using Words = std::vector<std::uint32_t>;

// Every stored key decodes to its marking, word by word too, is made again
// alike from scratch and from another state's key, and equals another key
// exactly when the markings are equal.
void check_keys(const MarkingGraph& g, const std::vector<Words>& dense, std::mt19937& rng) {
  const MarkingCodec& codec = g.codec();
  std::map<Words, Words> marking_of;
  std::uniform_int_distribution<StateIndex> pick(0, g.slot_count() - 1);
  Words d(4);
  for (StateIndex s = 0; s < g.slot_count(); ++s) {
    ASSERT_EQ(Words(g.marking_words(s, d.data()), g.marking_words(s, d.data()) + 4), dense[s]) << s;
    for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(g.marking_word(s, i), dense[s][i]);
    const Words key(g.key(s), g.key(s) + codec.key_words());
    Words again(codec.key_words());
    ASSERT_TRUE(codec.encode_known(dense[s].data(), again.data()));
    ASSERT_EQ(again, key);
    const StateIndex r = pick(rng);
    ASSERT_TRUE(codec.encode_known(dense[s].data(), dense[r].data(), g.key(r), again.data()));
    ASSERT_EQ(again, key);
    const auto [at, fresh] = marking_of.emplace(key, dense[s]);
    ASSERT_TRUE(fresh || at->second == dense[s]);
  }
  Words unknown = dense.front();
  unknown[1] = 0xdeadbeefu;
  Words key(codec.key_words());
  EXPECT_EQ(codec.encode_known(unknown.data(), key.data()), codec.identity());
}

// Keys stay exact while the codes widen, while a large dictionary is given
// up for plain words where the keys have room for them, and when the codec
// gives up compressing altogether.
TEST(MarkingCodec, KeysStayExactThroughEveryShape) {
  std::mt19937 rng(5);
  MarkingGraph g(128, 1);  // four words of one-bit lanes
  g.compress(4096);  // then narrowed again at 65536 states
  std::vector<Words> dense;
  const auto add = [&](const Words& m) {
    dense.push_back(m);
    g.add_state(m.data(), no_state);
  };
  std::uniform_int_distribution<std::uint32_t> wide(0, 4999), middle(0, 2999), narrow(0, 255);
  for (int i = 0; i < 20000; ++i) add({wide(rng) * 0x9e3779b1u, middle(rng), narrow(rng) << 24, 7});
  ASSERT_FALSE(g.codec().identity());
  EXPECT_EQ(g.codec().key_words(), 2u);
  ASSERT_NO_FATAL_FAILURE(check_keys(g, dense, rng));
  // A third column of ever new words: the first, large, turns plain
  // while the keys have room...
  std::uint32_t next = 0;
  for (; next < 10000; ++next) add({wide(rng) * 0x9e3779b1u, 2, next, 7});
  EXPECT_TRUE(g.codec().shape().columns[0].plain);
  EXPECT_FALSE(g.codec().shape().columns[1].plain);
  // A plain column holds every word, that of 32 marked places too.
  add({0xffffffffu, 2, next++, 7});
  ASSERT_NO_FATAL_FAILURE(check_keys(g, dense, rng));
  // ...and the third then costs more than it saves, and the keys would
  // save too little.
  for (; next < 140000; ++next) add({1, 2, next, 7});
  EXPECT_TRUE(g.codec().identity());
  EXPECT_EQ(g.codec().bytes(), 0u);
  ASSERT_NO_FATAL_FAILURE(check_keys(g, dense, rng));
}

}  // namespace
}  // namespace vesk::marking
