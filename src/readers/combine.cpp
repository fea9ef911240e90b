/*
 * Composes nets by walking a source in ascending name order and declaring counterparts of its
 * nodes in a destination, fusing nodes that share a label. Transition fusion takes arcs from the
 * transitions and place fusion from the places; the two copy functions at the end convert between
 * these forms. Absorbed nodes keep their data under status -1, because several fusions may draw on
 * one partner. Transition fusion leaves relations as names, so rename_in_transitions must follow
 * with the collected records. Source and destination must be distinct nets, as the walk declares
 * nodes in the destination.
 */
#include "readers/combine.hpp"

#include <algorithm>
#include <limits>
#include <ostream>

#include "net/failures.hpp"

namespace vesk::readers {

namespace {

// Serves bound and unbound relations alike; the returned reference lasts no longer than the
// relation and its target.
const std::string& relation_target_name(const Relation& relation) {
  return relation.target != nullptr ? relation.target->name : relation.target_name;
}

std::string suffixed(std::string_view name, std::string_view suffix) {
  std::string result(name);
  result += suffix;
  return result;
}

// A fused name that some node of the result already holds would make two
// fusions (or a fusion and a copy) one node; it is refused rather than
// silently merged. A clash with a node of the other kind is left to the
// declaration, which reports it in its own words.
void refuse_taken_fused_name(const ParsedNet& result, const std::string& name, bool place,
                             std::ostream& err) {
  const NetNode* existing = find_node(result, name);
  if (existing == nullptr || is_place(*existing) != place) return;
  err << "fusion gives a name that is already taken: " << name << '\n';
  err.flush();
  throw Bye{};
}

// The live nodes of one kind bearing the label, absorbed now, in descending
// name order.
std::vector<NetNode*> collect_partners(ParsedNet& result, const std::string& label, bool places) {
  std::vector<NetNode*> partners;
  result.names.for_each_ascending([&](NetNode& node) {
    if (is_place(node) == places && node.status >= 0 && node.label == label) {
      // Marking the node now hides it from later searches for live nodes, while the collected
      // pointer still gives access to its arcs and relations.
      node.status = -1;
      partners.push_back(&node);
    }
  });
  std::reverse(partners.begin(), partners.end());
  return partners;
}

// The first request for a label absorbs its partners; later ones reuse that vector, even when it
// is empty. Searching again would miss the absorbed partners and could mistake copies or fusions
// made earlier in the walk for new ones, as they carry the same label. The key holds only the
// label, so places and transitions need separate caches.
const std::vector<NetNode*>& cached_partners(PartnerCache& cache, ParsedNet& result, const std::string& label,
                                             bool places) {
  auto found = cache.find(label);
  if (found == cache.end()) found = cache.emplace(label, collect_partners(result, label, places)).first;
  return found->second;
}

// The source's relations as references by name into the result, in the
// source's order.
std::vector<Relation> relation_references(const TransitionNode& source, std::string_view suffix) {
  std::vector<Relation> references;
  references.reserve(source.relations.size());
  for (const Relation& relation : source.relations) {
    // The target stays null because the transition it names may not be declared yet, or may be
    // replaced by one or more fusions under other names.
    references.push_back(Relation{relation.kind, nullptr, suffixed(relation_target_name(relation), suffix)});
  }
  return references;
}

// Declares the far end of each arc by its suffixed name, possibly before the walk reaches that
// node; the node's own visit then fills in its other attributes. The flag to_places is true when
// the arcs belong to a transition.
std::vector<InputArc> suffixed_inputs(const std::vector<InputArc>& arcs, std::string_view suffix,
                                      ParsedNet& result, bool to_places, std::ostream& err) {
  std::vector<InputArc> copies;
  copies.reserve(arcs.size());
  for (const InputArc& arc : arcs) {
    const std::string name = suffixed(arc.node->name, suffix);
    NetNode& node = to_places ? declare_place(name, result, err) : declare_transition(name, result, err);
    copies.push_back(InputArc{arc.spec, &node});
  }
  return copies;
}

std::vector<OutputArc> suffixed_outputs(const std::vector<OutputArc>& arcs, std::string_view suffix,
                                        ParsedNet& result, bool to_places, std::ostream& err) {
  std::vector<OutputArc> copies;
  copies.reserve(arcs.size());
  for (const OutputArc& arc : arcs) {
    const std::string name = suffixed(arc.node->name, suffix);
    NetNode& node = to_places ? declare_place(name, result, err) : declare_transition(name, result, err);
    copies.push_back(OutputArc{arc.weight, &node});
  }
  return copies;
}

// In list terms the fused node's list is the source's entries followed by
// the partner's; vectors hold lists backwards, so the partner's come first.
template <class Entry>
std::vector<Entry> fused_list(const std::vector<Entry>& partner, std::vector<Entry> source) {
  // Nothing is merged: partner {a, b} and source {c} give the vector {a, b, c}, which reads as the
  // list c, b, a. The partner's entries are copied, not moved, since another source node may need
  // them.
  std::vector<Entry> fused = partner;
  fused.insert(fused.end(), std::make_move_iterator(source.begin()), std::make_move_iterator(source.end()));
  return fused;
}

void copy_transition(const NetNode& t, std::string_view suffix, ParsedNet& result, std::ostream& err) {
  const TransitionNode& source = transition_node(t);
  NetNode& copy = declare_transition(suffixed(t.name, suffix), result, err);
  copy.label = t.label;
  TransitionNode& node = transition_node(copy);
  node.interval = source.interval;
  node.relations = relation_references(source, suffix);
  node.inputs = suffixed_inputs(source.inputs, suffix, result, true, err);
  node.outputs = suffixed_outputs(source.outputs, suffix, result, true, err);
}

void fuse_transition(const NetNode& t, std::string_view suffix, NetNode& partner, ParsedNet& result,
                     std::vector<FusionRecord>& records, std::ostream& err) {
  const std::string source_name = suffixed(t.name, suffix);
  const std::string fused_name = source_name + "|" + partner.name;
  // The check must precede the declaration, after which the name would be found every time. With
  // source t, suffix _1 and partner u, the name is t_1|u.
  refuse_taken_fused_name(result, fused_name, false, err);
  const TransitionNode& source = transition_node(t);
  NetNode& fused = declare_transition(fused_name, result, err);
  // Relations may still use either original name, so the record keeps both for
  // rename_in_transitions to lead to the fused transition.
  records.push_back(FusionRecord{partner.name, source_name, &fused});
  fused.label = t.label;
  const TransitionNode& other = transition_node(partner);
  TransitionNode& node = transition_node(fused);
  node.interval = intersect_time_intervals(other.interval, source.interval, fused_name, err);
  node.relations = fused_list(other.relations, relation_references(source, suffix));
  node.inputs = fused_list(other.inputs, suffixed_inputs(source.inputs, suffix, result, true, err));
  node.outputs = fused_list(other.outputs, suffixed_outputs(source.outputs, suffix, result, true, err));
}

void copy_place(const NetNode& p, std::string_view suffix, ParsedNet& result, std::ostream& err) {
  const PlaceNode& source = place_node(p);
  NetNode& copy = declare_place(suffixed(p.name, suffix), result, err);
  copy.label = p.label;
  PlaceNode& node = place_node(copy);
  node.marking = source.marking;
  // Seen from a place, inputs are the arcs that transitions send out, hence the OutputArc type and
  // suffixed_outputs; its outputs go through suffixed_inputs for the same reason. The far ends are
  // transitions, so to_places is false.
  node.inputs = suffixed_outputs(source.inputs, suffix, result, false, err);
  node.outputs = suffixed_inputs(source.outputs, suffix, result, false, err);
}

// The marking of a fused place: omega absorbs, a finite sum must stay within
// the 32-bit range.
std::int32_t fused_marking(std::int32_t a, std::int32_t b, const std::string& name, std::ostream& err) {
  if (a == -1 || b == -1) return -1;
  // Widening one operand first makes this a 64-bit addition, which cannot overflow: 2147483647 + 1
  // gives 2147483648 and is refused, while 2147483646 + 1 still fits.
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > std::numeric_limits<std::int32_t>::max()) {
    err << "marking too large for place " << name << '\n';
    err.flush();
    throw Bye{};
  }
  return static_cast<std::int32_t>(sum);
}

void fuse_place(const NetNode& p, std::string_view suffix, NetNode& partner, ParsedNet& result,
                std::ostream& err) {
  const std::string fused_name = suffixed(p.name, suffix) + "|" + partner.name;
  refuse_taken_fused_name(result, fused_name, true, err);
  const PlaceNode& source = place_node(p);
  NetNode& fused = declare_place(fused_name, result, err);
  fused.label = p.label;
  const PlaceNode& other = place_node(partner);
  PlaceNode& node = place_node(fused);
  node.marking = fused_marking(source.marking, other.marking, fused_name, err);
  node.inputs = fused_list(other.inputs, suffixed_outputs(source.inputs, suffix, result, false, err));
  node.outputs = fused_list(other.outputs, suffixed_inputs(source.outputs, suffix, result, false, err));
}

// The relations resolved by name (with the suffix) to transitions of the target.
std::vector<Relation> resolved_relations(const TransitionNode& source, std::string_view suffix,
                                         ParsedNet& target, std::ostream& err) {
  // Binds targets at once, declaring those the walk has not reached. This suits walks that keep
  // transitions one to one, where a name cannot come to stand for several fusions.
  std::vector<Relation> relations;
  relations.reserve(source.relations.size());
  for (const Relation& relation : source.relations) {
    NetNode& node = declare_transition(suffixed(relation_target_name(relation), suffix), target, err);
    relations.push_back(Relation{relation.kind, &node, {}});
  }
  return relations;
}

}  // namespace

void fuse_transitions_by_label(const ParsedNet& source, std::string_view suffix, ParsedNet& result,
                               bool copy_only, PartnerCache& cache, std::vector<FusionRecord>& records,
                               std::ostream& err) {
  source.names.for_each_ascending([&](const NetNode& node) {
    if (is_place(node)) {
      // Arcs are left to the transitions that own them. One of those may already have declared
      // this place, so label and marking are set on whatever node declare_place returns.
      NetNode& place = declare_place(suffixed(node.name, suffix), result, err);
      place.label = node.label;
      place_marking(place) = place_node(node).marking;
      return;
    }
    if (node.status < 0) return;
    // With copy_only set no partners are looked up, so nothing in the result is absorbed.
    // Otherwise each source transition yields one fusion per partner: two source transitions and
    // two partners sharing a label give four.
    if (copy_only || node.label.empty()) return copy_transition(node, suffix, result, err);
    const std::vector<NetNode*>& partners = cached_partners(cache, result, node.label, false);
    if (partners.empty()) return copy_transition(node, suffix, result, err);
    for (NetNode* partner : partners) fuse_transition(node, suffix, *partner, result, records, err);
  });
}

void rename_in_transitions(ParsedNet& result, const std::vector<FusionRecord>& records, std::ostream& err) {
  // Transitions that the rebinding itself declares are not visited.
  std::vector<NetNode*> transitions;
  result.names.for_each_ascending([&](NetNode& node) {
    if (is_transition(node) && node.status >= 0 && !transition_node(node).relations.empty()) {
      transitions.push_back(&node);
    }
  });
  for (NetNode* transition : transitions) {
    const std::vector<Relation>& old_relations = transition_node(*transition).relations;
    // Appending while walking backwards reverses the order: relations {A, B}, with records r1 and
    // r2 both naming B, become the fusions of r2 and r1 followed by A.
    std::vector<Relation> rebound;
    rebound.reserve(old_relations.size());
    // List order is the vector backwards, and so is the record list.
    for (auto entry = old_relations.rbegin(); entry != old_relations.rend(); ++entry) {
      // Matching is by name even for an entry that is already bound, so a pointer to an absorbed
      // transition, inherited from a partner's relations, is redirected too.
      const std::string& name = relation_target_name(*entry);
      bool replaced = false;
      for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (record->source_name == name || record->partner_name == name) {
          rebound.push_back(Relation{entry->kind, record->fused, {}});
          replaced = true;
        }
      }
      if (!replaced) rebound.push_back(Relation{entry->kind, &declare_transition(name, result, err), {}});
    }
    // old_relations refers to this same vector, so it may be replaced only once the loop has
    // finished reading it.
    transition_node(*transition).relations = std::move(rebound);
  }
}

void fuse_places_by_label(const ParsedNet& source, std::string_view suffix, ParsedNet& result,
                          PartnerCache& cache, std::ostream& err) {
  source.names.for_each_ascending([&](const NetNode& node) {
    if (is_transition(node)) {
      // This walk never fuses transitions, so their relations can be bound immediately and no
      // records are needed. The arcs come from copy_place and fuse_place.
      NetNode& copy = declare_transition(suffixed(node.name, suffix), result, err);
      copy.label = node.label;
      transition_interval(copy) = transition_node(node).interval;
      transition_node(copy).relations = resolved_relations(transition_node(node), suffix, result, err);
      return;
    }
    if (node.label.empty()) return copy_place(node, suffix, result, err);
    const std::vector<NetNode*>& partners = cached_partners(cache, result, node.label, true);
    if (partners.empty()) return copy_place(node, suffix, result, err);
    for (NetNode* partner : partners) fuse_place(node, suffix, *partner, result, err);
  });
}

void rename_labels(ParsedNet& net, const std::vector<LabelRenaming>& renamings) {
  net.names.for_each_ascending([&](NetNode& node) {
    if (node.status < 0 || node.label.empty()) return;
    // Renamings do not chain: with a to b listed before b to c, a node labelled a ends up as b,
    // because one match is applied per node.
    const auto match = std::find_if(renamings.begin(), renamings.end(),
                                    [&](const LabelRenaming& r) { return r.old_label == node.label; });
    if (match != renamings.end()) node.label = match->new_label;
  });
}

void copy_net_arcs_on_places(const ParsedNet& source, ParsedNet& target, std::ostream& err) {
  source.names.for_each_ascending([&](const NetNode& node) {
    if (is_place(node)) {
      NetNode& place = declare_place(node.name, target, err);
      place.label = node.label;
      place_marking(place) = place_node(node).marking;
      return;
    }
    if (node.status < 0) return;
    const TransitionNode& t = transition_node(node);
    NetNode& copy = declare_transition(node.name, target, err);
    copy.label = node.label;
    transition_interval(copy) = t.interval;
    transition_node(copy).relations = resolved_relations(t, "", target, err);
    // Walking each list from its front and putting every arc at the front of
    // the place's list.
    for (auto arc = t.inputs.rbegin(); arc != t.inputs.rend(); ++arc) {
      // Arcs between the same two nodes change order: weights 1 and 2 in the transition's vector
      // arrive in the place's vector as 2, 1.
      place_node(declare_place(arc->node->name, target, err)).outputs.push_back(InputArc{arc->spec, &copy});
    }
    for (auto arc = t.outputs.rbegin(); arc != t.outputs.rend(); ++arc) {
      place_node(declare_place(arc->node->name, target, err)).inputs.push_back(OutputArc{arc->weight, &copy});
    }
  });
}

void copy_net_arcs_on_transitions(const ParsedNet& source, ParsedNet& target, std::ostream& err) {
  source.names.for_each_ascending([&](const NetNode& node) {
    if (is_place(node)) {
      if (node.status < 0) return;
      const PlaceNode& p = place_node(node);
      NetNode& copy = declare_place(node.name, target, err);
      copy.label = node.label;
      place_marking(copy) = p.marking;
      for (auto arc = p.inputs.rbegin(); arc != p.inputs.rend(); ++arc) {
        // The transition may be declared here before its own visit, which later sets its label,
        // relations and interval and leaves the gathered arcs alone.
        TransitionNode& from = transition_node(declare_transition(arc->node->name, target, err));
        from.outputs.push_back(OutputArc{arc->weight, &copy});
      }
      for (auto arc = p.outputs.rbegin(); arc != p.outputs.rend(); ++arc) {
        TransitionNode& to = transition_node(declare_transition(arc->node->name, target, err));
        to.inputs.push_back(InputArc{arc->spec, &copy});
      }
      return;
    }
    const TransitionNode& t = transition_node(node);
    NetNode& copy = declare_transition(node.name, target, err);
    copy.label = node.label;
    transition_node(copy).relations = resolved_relations(t, "", target, err);
    // Intersects with the interval the target node already holds, where copy_net_arcs_on_places
    // assigns, so an earlier restriction is kept.
    transition_interval(copy) =
        intersect_time_intervals(transition_interval(copy), t.interval, node.name, err);
  });
}

}  // namespace vesk::readers
