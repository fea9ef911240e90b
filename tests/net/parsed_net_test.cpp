/*
 * Covers the net as it is built by a reader: declaring places and transitions by name, listing the
 * live ones, and duplicating the whole dictionary. A name belongs to one node, and declaring it
 * again hands back that node. Arcs and relations refer to other nodes by pointer, so a duplicate
 * must point these at its own nodes.
 */
#include "net/parsed_net.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "net/failures.hpp"

namespace vesk {
namespace {

TEST(DeclareNode, NewNodesHaveTheirInitialFields) {
  ParsedNet net;
  std::ostringstream err;
  NetNode& p = declare_place("p", net, err);
  EXPECT_TRUE(is_place(p));
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.label, "");
  EXPECT_EQ(place_marking(p), 0);
  NetNode& t = declare_transition("t", net, err);
  EXPECT_TRUE(is_transition(t));
  // The default interval is [0,w[, a closed zero with no upper end.
  EXPECT_EQ(transition_interval(t), (TimeInterval{closed_zero, std::nullopt}));
  EXPECT_TRUE(transition_node(t).inputs.empty());
  EXPECT_TRUE(transition_node(t).outputs.empty());
  EXPECT_TRUE(transition_node(t).relations.empty());
  // Names are case-sensitive, so "P" is a new node beside "p".
  EXPECT_NE(&declare_place("P", net, err), &p);
  EXPECT_EQ(declare_transition("", net, err).name, "");
  EXPECT_EQ(err.str(), "");
}

TEST(DeclareNode, ADeclaredNodeIsReturnedUnchanged) {
  ParsedNet net;
  std::ostringstream err;
  NetNode& p = declare_place("p", net, err);
  // The fields are changed between the two declarations, because a second node or a reset would
  // otherwise look the same as the first.
  place_marking(p) = 3;
  p.label = "a";
  NetNode& again = declare_place("p", net, err);
  EXPECT_EQ(&again, &p);
  EXPECT_EQ(place_marking(again), 3);
  EXPECT_EQ(again.label, "a");
}

TEST(DeclareNode, APlaceAndATransitionCannotShareAName) {
  // Both orders are tried, since each kind of declaration has to notice the other, and both give
  // the same message.
  for (const bool place_first : {true, false}) {
    ParsedNet net;
    std::ostringstream err;
    if (place_first) {
      declare_place("t", net, err);
      EXPECT_THROW(declare_transition("t", net, err), Bye);
    } else {
      declare_transition("t", net, err);
      EXPECT_THROW(declare_place("t", net, err), Bye);
    }
    EXPECT_EQ(err.str(), "a transition and a place share the same name: t\n");
    // The refused declaration must not leave an entry of its own behind.
    EXPECT_EQ(net.names.size(), 1u);
  }
}

TEST(WalkNameDictionary, ListsLiveNodesAndNoticesRelations) {
  ParsedNet net;
  std::ostringstream err;
  NetNode& b = declare_transition("b", net, err);
  NetNode& a = declare_transition("a", net, err);
  declare_place("q", net, err);
  declare_place("p", net, err);
  NetNode& gone = declare_transition("c", net, err);
  // Status -1 takes a node out of the listing. Its relation must not count either, which is why
  // has_relations stays false on the first walk.
  gone.status = -1;
  transition_node(gone).relations.push_back(Relation{RelationKind::Priority, &a, {}});

  std::vector<NetNode*> places;
  std::vector<NetNode*> transitions;
  bool has_relations = false;
  walk_name_dictionary(net.names, places, transitions, has_relations);
  EXPECT_EQ(transitions, (std::vector<NetNode*>{&a, &b}));
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0]->name, "p");
  EXPECT_FALSE(has_relations);

  // The same flag turns true once a live transition holds a relation.
  transition_node(b).relations.push_back(Relation{RelationKind::Disabling, &a, {}});
  places.clear();
  transitions.clear();
  walk_name_dictionary(net.names, places, transitions, has_relations);
  EXPECT_TRUE(has_relations);
}

TEST(DuplicateNameDictionary, CopiesShapeAndRebindsReferences) {
  ParsedNet net;
  std::ostringstream err;
  for (std::string_view name : {"p1", "p2", "p3", "p4"}) declare_place(name, net, err);
  NetNode& t = declare_transition("t", net, err);
  NetNode& u = declare_transition("u", net, err);
  add_input_arc(t, ArcSpec{2, ArcKind::Test}, *find_node(net, "p1"));
  add_output_arc(t, 3, *find_node(net, "p2"));
  transition_node(u).relations.push_back(Relation{RelationKind::Priority, &t, {}});
  // This relation has a name but no node, the form of a target that is not resolved.
  transition_node(u).relations.push_back(Relation{RelationKind::Priority, nullptr, "t.1"});
  find_node(net, "p3")->status = -1;

  ParsedNet copy{duplicate_name_dictionary(net.names), net.name};
  // Root and height are equal, so the tree is copied as it stands rather than built again by
  // insertion.
  EXPECT_EQ(copy.names.root(), net.names.root());
  EXPECT_EQ(copy.names.height(copy.names.root()), net.names.height(net.names.root()));
  NetNode* ct = find_node(copy, "t");
  ASSERT_NE(ct, nullptr);
  EXPECT_NE(ct, &t);
  const TransitionNode& tn = transition_node(*ct);
  ASSERT_EQ(tn.inputs.size(), 1u);
  // Arcs must lead to the nodes of the copy. A pointer left on the source would let edits cross
  // over and would dangle once the source is gone.
  EXPECT_EQ(tn.inputs[0].node, find_node(copy, "p1"));
  EXPECT_EQ(tn.inputs[0].spec, (ArcSpec{2, ArcKind::Test}));
  EXPECT_EQ(tn.outputs[0].node, find_node(copy, "p2"));
  const TransitionNode& un = transition_node(*find_node(copy, "u"));
  EXPECT_EQ(un.relations[0].target, ct);
  // The unresolved relation stays null and keeps its target name, so it can still be resolved
  // later.
  EXPECT_EQ(un.relations[1].target, nullptr);
  EXPECT_EQ(un.relations[1].target_name, "t.1");
  // Nodes with status -1 are copied as well, with their status; dropping them is left to the walk.
  EXPECT_EQ(find_node(copy, "p3")->status, -1);

  // Changing a marking in the copy shows that the node contents are separate too.
  place_marking(*find_node(copy, "p4")) = 7;
  EXPECT_EQ(place_marking(*find_node(net, "p4")), 0);
}

}  // namespace
}  // namespace vesk
