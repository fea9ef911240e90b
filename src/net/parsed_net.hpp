#pragma once
// The net under construction: what every reader fills and what the net
// script's stack holds. Places and transitions are nodes kept in a name
// dictionary; arcs, markings, labels, intervals and relations hang off the
// nodes in mutable fields.
//
// Nodes are owned by the dictionary of their net and never move: a NetNode&
// or NetNode* obtained from declare_place, declare_transition or find_node
// stays valid while the net lives, also when the ParsedNet itself is moved
// (onto or off a stack). Arcs and relations designate nodes of their own net.
//
// Arc and relation lists: the notations add new entries "at the front", so
// their list order is newest first. The vectors below hold the entries in the
// order they were added (oldest first, append with push_back): the list order
// is the vector read backwards. Everything that consumes the lists in this
// system (merging into the analysed net, sets of relations) is insensitive to
// that order.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/name_dictionary.hpp"
#include "net/time_bound.hpp"

namespace vesk {

struct NetNode;

// The codes are those of the notations' arc kinds; Enabling and Disabling
// are the relation kinds that an edge between two transitions carries, never
// the kind of an arc that reaches a place.
enum class ArcKind : std::uint8_t {
  Enabling = 0,
  Disabling = 1,
  StopwatchInhibitor = 2,  // "!-"
  Stopwatch = 3,           // "!"
  Inhibitor = 4,           // "?-"
  Test = 5,                // "?"
  Ordinary = 6,            // "*" or no suffix
};

// "-* " (0), "-o " (1) and "> " (6).
enum class RelationKind : std::uint8_t { Enabling = 0, Disabling = 1, Priority = 6 };

struct ArcSpec {
  std::int32_t weight = 1;
  ArcKind kind = ArcKind::Ordinary;
  friend bool operator==(const ArcSpec&, const ArcSpec&) = default;
};

// On a transition: the place the arc comes from. On a place (place-sided
// nets only): the transition it goes to.
struct InputArc {
  ArcSpec spec;
  NetNode* node = nullptr;
};

// On a transition: the place the arc goes to. On a place: the transition it
// comes from. Always ordinary.
struct OutputArc {
  std::int32_t weight = 1;
  NetNode* node = nullptr;
};

// A relation held by a transition (the row) naming another one (the
// column). While a net script fuses nets a relation may be an unbound
// reference: `target` is null and `target_name` names the transition it will
// be bound to. Bound relations leave `target_name` empty.
struct Relation {
  RelationKind kind = RelationKind::Priority;
  NetNode* target = nullptr;
  std::string target_name;
};

// An arc of an arc list as read, before its node is declared.
struct ParsedArc {
  ArcSpec spec;
  std::string name;
};

// A pre-transition of a place line or an output place of a transition line.
struct PlaceLineArc {
  std::int32_t weight = 1;
  std::string name;
};

struct PlaceNode {
  std::int32_t marking = 0;
  std::vector<OutputArc> inputs;  // place-sided nets only
  std::vector<InputArc> outputs;  // place-sided nets only
};

struct TransitionNode {
  TimeInterval interval{closed_zero, std::nullopt};  // [0,w[
  std::vector<InputArc> inputs;
  std::vector<OutputArc> outputs;
  std::vector<Relation> relations;
};

// Status: 0 when created, -1 once absorbed by a fusion (walks skip negative
// statuses), the node's index in the analysed net once numbered.
struct NetNode {
  std::variant<PlaceNode, TransitionNode> kind;
  std::int32_t status = 0;
  std::string label;  // plain text, "" for none
  std::string name;   // plain text; the dictionary key, never changed
};

inline bool is_place(const NetNode& node) { return std::holds_alternative<PlaceNode>(node.kind); }
inline bool is_transition(const NetNode& node) { return std::holds_alternative<TransitionNode>(node.kind); }
// The kind-specific fields; the node must be of that kind (InternalError otherwise).
PlaceNode& place_node(NetNode& node);
const PlaceNode& place_node(const NetNode& node);
TransitionNode& transition_node(NetNode& node);
const TransitionNode& transition_node(const NetNode& node);
inline std::int32_t& place_marking(NetNode& place) { return place_node(place).marking; }
inline TimeInterval& transition_interval(NetNode& transition) { return transition_node(transition).interval; }

struct NetNodeKey {
  std::string_view operator()(const NetNode& node) const { return node.name; }
};
using NameDictionary = NameTree<NetNode, NetNodeKey>;

struct ParsedNet {
  NameDictionary names;
  std::string name;  // "" until a net-name line sets it
};

// The node of that name, created (as a place, or a transition with the
// interval [0,w[) when the name is new. A name that already belongs to a node
// of the other kind writes "a transition and a place share the same name: "
// and the name, a line feed, flushes err and raises Bye.
NetNode& declare_place(std::string_view name, ParsedNet& net, std::ostream& err);
NetNode& declare_transition(std::string_view name, ParsedNet& net, std::ostream& err);

// lookup_name: the node of that name, or null when there is none.
NetNode* find_node(ParsedNet& net, std::string_view name);
const NetNode* find_node(const ParsedNet& net, std::string_view name);

// New arcs on a transition (added at the front of its list).
void add_input_arc(NetNode& transition, ArcSpec spec, NetNode& place);
void add_output_arc(NetNode& transition, std::int32_t weight, NetNode& place);

// The live nodes (status not negative) in ascending name order, appended to
// the two lists; has_relations is set (never cleared) when a live transition
// holds a relation.
void walk_name_dictionary(NameDictionary& names, std::vector<NetNode*>& places,
                          std::vector<NetNode*>& transitions, bool& has_relations);

// The label table of the nodes in list order (mode: the -lt or -ls setting,
// 0 for one entry per node).
LabelTable quote_name_list(std::span<NetNode* const> nodes, std::int32_t mode);

// An independent duplicate of the dictionary with the same shape: every node
// copied with its fields, and every arc and relation that designates a node of
// this dictionary designating the copy's node of the same name instead.
// Unbound relation references are copied as they are.
NameDictionary duplicate_name_dictionary(const NameDictionary& names);

}  // namespace vesk
