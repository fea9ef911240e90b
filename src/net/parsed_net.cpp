/*
 * Builds the graph of places and transitions inside a name dictionary and hands it on to later
 * stages. Declaring a name finds or creates its node, arcs are then hung on transitions as
 * pointers to place nodes, and a walk sorts the live nodes into places and transitions. Because
 * arcs and relations are raw pointers into the dictionary, duplicating it takes a second pass that
 * redirects them to the copied nodes.
 */
#include "net/parsed_net.hpp"

#include <ostream>
#include <unordered_map>

#include "net/failures.hpp"

namespace vesk {

namespace {

NetNode make_node(std::string_view name, bool place) {
  NetNode node;
  if (place) {
    node.kind = PlaceNode{};
  } else {
    node.kind = TransitionNode{};
  }
  node.name = std::string(name);
  return node;
}

[[noreturn]] void report_name_clash(std::string_view name, std::ostream& err) {
  err << "a transition and a place share the same name: " << name << '\n';
  err.flush();
  throw Bye{};
}

NetNode& declare_node(std::string_view name, ParsedNet& net, std::ostream& err, bool place) {
  NetNode& node = *net.names.find_or_add(name, [&] { return make_node(name, place); }).entry;
  // The entry may be an older node of the other kind, so the kind is checked after the lookup. A
  // node made by this call has the requested kind and passes.
  if (is_place(node) != place) report_name_clash(name, err);
  return node;
}

}  // namespace

PlaceNode& place_node(NetNode& node) {
  if (auto* p = std::get_if<PlaceNode>(&node.kind)) return *p;
  throw InternalError("place expected, transition found, please report it");
}
// Casting const away is sound here because the other overload only looks up the variant and writes
// nothing, and the result is const again for the caller.
const PlaceNode& place_node(const NetNode& node) { return place_node(const_cast<NetNode&>(node)); }
TransitionNode& transition_node(NetNode& node) {
  if (auto* t = std::get_if<TransitionNode>(&node.kind)) return *t;
  throw InternalError("transition expected, place found, please report it");
}
const TransitionNode& transition_node(const NetNode& node) {
  return transition_node(const_cast<NetNode&>(node));
}

NetNode& declare_place(std::string_view name, ParsedNet& net, std::ostream& err) {
  return declare_node(name, net, err, true);
}

NetNode& declare_transition(std::string_view name, ParsedNet& net, std::ostream& err) {
  return declare_node(name, net, err, false);
}

NetNode* find_node(ParsedNet& net, std::string_view name) { return net.names.find(name); }
const NetNode* find_node(const ParsedNet& net, std::string_view name) { return net.names.find(name); }

void add_input_arc(NetNode& transition, ArcSpec spec, NetNode& place) {
  // The arc is recorded on the transition alone; the place's own arc lists stay as they were.
  transition_node(transition).inputs.push_back(InputArc{spec, &place});
}

void add_output_arc(NetNode& transition, std::int32_t weight, NetNode& place) {
  transition_node(transition).outputs.push_back(OutputArc{weight, &place});
}

void walk_name_dictionary(NameDictionary& names, std::vector<NetNode*>& places,
                          std::vector<NetNode*>& transitions, bool& has_relations) {
  names.for_each_ascending([&](NetNode& node) {
    // Tested before the kind, so the relations of an absorbed transition do not raise
    // has_relations either.
    if (node.status < 0) return;
    if (is_place(node)) {
      places.push_back(&node);
      return;
    }
    transitions.push_back(&node);
    if (!transition_node(node).relations.empty()) has_relations = true;
  });
}

LabelTable quote_name_list(std::span<NetNode* const> nodes, std::int32_t mode) {
  std::vector<std::string> labels;
  labels.reserve(nodes.size());
  // Empty labels are passed on too, which keeps position i of the list tied to nodes[i].
  for (const NetNode* node : nodes) labels.push_back(node->label);
  return build_label_table(labels, mode);
}

NameDictionary duplicate_name_dictionary(const NameDictionary& names) {
  // Copying a node copies its pointers as well, so until the loop below has run, the copy's arcs
  // still designate nodes of the original.
  NameDictionary copy = names.copy_tree([](const NetNode& node) { return node; });
  // Entry i of the copy is the counterpart of entry i of the original.
  std::unordered_map<const NetNode*, NetNode*> counterpart;
  counterpart.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    counterpart.emplace(&names.entry(static_cast<NameDictionary::Ref>(i)),
                        &copy.entry(static_cast<NameDictionary::Ref>(i)));
  }
  auto rebind = [&](NetNode*& target) {
    // A null target is an unbound relation, known by its target_name only, and has no counterpart
    // to look up.
    if (target == nullptr) return;
    const auto at = counterpart.find(target);
    if (at != counterpart.end()) target = at->second;
  };
  // Runs only once the map is complete, since an arc may point to a later entry: if entry 0 holds
  // an arc to entry 3 of the original, it must end up at entry 3 of the copy.
  for (std::size_t i = 0; i < copy.size(); ++i) {
    NetNode& node = copy.entry(static_cast<NameDictionary::Ref>(i));
    if (auto* p = std::get_if<PlaceNode>(&node.kind)) {
      for (OutputArc& arc : p->inputs) rebind(arc.node);
      for (InputArc& arc : p->outputs) rebind(arc.node);
    } else {
      TransitionNode& t = std::get<TransitionNode>(node.kind);
      for (InputArc& arc : t.inputs) rebind(arc.node);
      for (OutputArc& arc : t.outputs) rebind(arc.node);
      for (Relation& relation : t.relations) rebind(relation.target);
    }
  }
  return copy;
}

}  // namespace vesk
