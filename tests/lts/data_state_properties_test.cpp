// The state properties of data states: the marking, then the data module's
// observables whose value is not 0, in columns past the places (or past the
// place labels under -ls).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graph/test_graph.hpp"
#include "lts/graph_properties.hpp"
#include "net/net.hpp"

namespace vesk::lts {
namespace {

struct DataTestGraph : testing::TestGraph {
  using TestGraph::TestGraph;
  std::vector<SparseMarking> markings;
  std::vector<DataWord> words;
  SparseMarkingView marking(State s) const { return markings[s]; }
  DataWord data_word(State s) const { return words[s]; }
};

// Observables "u" and "v": u is the word, v is minus the word.
const std::int32_t* observe(DataWord word) {
  static std::int32_t values[2];
  values[0] = static_cast<std::int32_t>(word);
  values[1] = -static_cast<std::int32_t>(word);
  return values;
}

TEST(DataStateProperties, ObservablesFollowTheMarking) {
  Net net;
  net.place_names = {"p", "q", "r"};
  net.place_labels = {{"lab"}, {-1, 0, 0}};
  auto module = std::make_shared<DataModuleBinding>();
  module->observable_names = {"u", "v"};
  module->observable_values = observe;
  net.data_module = module;

  // State 0: p and q*2 with word 0 (no observable); 1: the empty marking
  // with word 3; 2: the empty marking with word 0.
  DataTestGraph g(3);
  g.markings = {{{0, 1}, {1, 2}}, {}, {}};
  g.words = {0, 3, 0};

  const MarkingStateProperties<DataTestGraph> plain(net, g, {}, false);
  IndexMultiset pairs;
  plain.state_pairs(0, pairs);
  EXPECT_EQ(pairs, (IndexMultiset{{1, 0}, {2, 1}}));
  plain.state_pairs(1, pairs);
  EXPECT_EQ(pairs, (IndexMultiset{{3, 3}, {-3, 4}}));
  EXPECT_TRUE(plain.has_state_pairs(1));
  EXPECT_FALSE(plain.has_state_pairs(2));

  // Under -ls the observables follow the one place label.
  const MarkingStateProperties<DataTestGraph> labelled(net, g, {true, false}, false);
  labelled.state_pairs(0, pairs);
  EXPECT_EQ(pairs, (IndexMultiset{{2, 0}}));
  labelled.state_pairs(1, pairs);
  EXPECT_EQ(pairs, (IndexMultiset{{3, 1}, {-3, 2}}));

  // Without a data module the same graph has markings alone.
  net.data_module = nullptr;
  plain.state_pairs(1, pairs);
  EXPECT_TRUE(pairs.empty());
  EXPECT_FALSE(plain.has_state_pairs(1));
}

}  // namespace
}  // namespace vesk::lts
