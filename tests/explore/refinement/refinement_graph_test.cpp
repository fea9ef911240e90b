// The node lists of the refinement graph against a plain model.
#include "explore/refinement/refinement_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vesk::refinement {
namespace {

// Predecessor lists keep their order through random additions, removals
// of a node's first entry (a node may stand several times in a list) and
// status changes, as lists of values that are searched linearly would,
// before and after the first removal indexes them.
TEST(RefinementGraph, PredecessorListsActAsListsSearchedFromTheirHead) {
  constexpr ClassIndex nodes = 12;
  classes::ClassGraph classes;
  const std::vector<std::int32_t> none;
  const classes::MarkingNode m = classes.add_marking(SparseMarking({{0, 1}}), none, none);
  for (ClassIndex c = 0; c < nodes; ++c) {
    classes.add_class(static_cast<std::int32_t>(c), no_class, m, c, {}, {});
  }
  RefinementGraph g(classes);
  g.add_nodes([](ClassIndex, std::vector<RefinedEdge>&) {});

  std::vector<std::vector<ClassIndex>> model(nodes);  // live nodes' predecessors, head first
  std::vector<bool> live(nodes, true);
  std::mt19937 rng(7);
  std::uniform_int_distribution<ClassIndex> node(0, nodes - 1);
  // Few distinct predecessors, so that lists hold repeated entries.
  std::uniform_int_distribution<ClassIndex> few(0, 3);
  std::uniform_int_distribution<int> op(0, 99);
  std::vector<ClassIndex> seen;
  for (int round = 0; round < 20000; ++round) {
    const ClassIndex t = node(rng);
    const ClassIndex s = few(rng);
    // Additions alone at first: the lists are long when the first removal
    // indexes them.
    const int o = round < 300 ? op(rng) % 45 : op(rng);
    if (o < 45) {
      g.add_predecessor(t, s);
      if (live[t]) model[t].insert(model[t].begin(), s);
    } else if (o < 90) {
      g.remove_predecessor(t, s);
      if (live[t]) {
        const auto it = std::find(model[t].begin(), model[t].end(), s);
        if (it != model[t].end()) model[t].erase(it);
      }
    } else if (o < 94) {
      g.set_live(t, s);
      model[t] = {s};
      live[t] = true;
    } else if (o < 97) {
      const std::vector<ClassIndex> pieces = {s, t};
      g.set_replaced(t, g.make_list(pieces));
      live[t] = false;
    } else {
      g.set_absorbed(t, s);
      live[t] = false;
    }
    for (ClassIndex c = 0; c < nodes; ++c) {
      ASSERT_EQ(g.live(c), live[c]);
      if (!live[c]) continue;
      seen.clear();
      g.append_list(g.list(c), seen);
      ASSERT_EQ(seen, model[c]) << "round " << round << ", node " << c;
    }
  }
}

}  // namespace
}  // namespace vesk::refinement
