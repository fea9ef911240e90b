#include "explore/marking/marking_codec.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace vesk::marking {
namespace {

using Words = std::vector<std::uint32_t>;

// A codec with its stored keys, rewritten whenever a code outgrows its
// width, as the marking slots do.
struct Keys {
  MarkingCodec codec = MarkingCodec::with_dictionaries(4);
  std::vector<Words> dense;
  std::vector<Words> keys;

  Keys() { codec.place(0); }

  void add(const Words& m) {
    if (!codec.add_words(m.data())) {
      const MarkingCodec::Shape old = codec.shape();
      codec.place(dense.size());
      for (Words& k : keys) {
        Words fresh(codec.key_words());
        codec.rekey(old, k.data(), fresh.data());
        k = fresh;
      }
      codec.settle();
    }
    Words key(codec.key_words());
    ASSERT_TRUE(codec.encode_known(m.data(), key.data()));
    dense.push_back(m);
    keys.push_back(key);
  }

  // Every key decodes to its marking, is made again alike from scratch and
  // from another marking's key, and is equal to another key exactly when
  // the markings are.
  void check(std::mt19937& rng) const {
    std::map<Words, Words> marking_of;
    std::uniform_int_distribution<std::size_t> pick(0, dense.size() - 1);
    for (std::size_t s = 0; s < dense.size(); ++s) {
      ASSERT_EQ(keys[s].size(), codec.key_words());
      Words d(4);
      codec.decode(keys[s].data(), d.data());
      ASSERT_EQ(d, dense[s]) << s;
      for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(codec.word(keys[s].data(), i), dense[s][i]);
      Words again(codec.key_words());
      ASSERT_TRUE(codec.encode_known(dense[s].data(), again.data()));
      ASSERT_EQ(again, keys[s]);
      const std::size_t r = pick(rng);
      ASSERT_TRUE(codec.encode_known(dense[s].data(), dense[r].data(), keys[r].data(), again.data()));
      ASSERT_EQ(again, keys[s]);
      const auto [at, fresh] = marking_of.emplace(keys[s], dense[s]);
      ASSERT_TRUE(fresh || at->second == dense[s]);
    }
    Words unknown = dense.front();
    unknown[1] = 0xdeadbeefu;
    Words key(codec.key_words());
    EXPECT_EQ(codec.encode_known(unknown.data(), key.data()), codec.identity());
  }
};

// Keys stay exact while the codes widen, while a large dictionary is
// given up for plain words where the keys have room for them, and when the
// codec gives up compressing altogether.
TEST(MarkingCodec, KeysStayExactThroughEveryShape) {
  std::mt19937 rng(5);
  Keys k;
  std::uniform_int_distribution<std::uint32_t> wide(0, 4999), middle(0, 2999), narrow(0, 255);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_NO_FATAL_FAILURE(k.add({wide(rng) * 0x9e3779b1u, middle(rng), narrow(rng) << 24, 7}));
  }
  ASSERT_FALSE(k.codec.identity());
  EXPECT_EQ(k.codec.key_words(), 2u);
  EXPECT_TRUE(k.codec.shape().columns[0].plain);
  EXPECT_FALSE(k.codec.shape().columns[1].plain);
  ASSERT_NO_FATAL_FAILURE(k.check(rng));
  // A column of ever new words costs more than it saves, and the keys
  // then save too little.
  for (std::uint32_t i = 0; i < 70000; ++i) ASSERT_NO_FATAL_FAILURE(k.add({1, 2, i, 7}));
  EXPECT_TRUE(k.codec.identity());
  EXPECT_EQ(k.codec.bytes(), 0u);
  ASSERT_NO_FATAL_FAILURE(k.check(rng));
}

}  // namespace
}  // namespace vesk::marking
