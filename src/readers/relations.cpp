/*
 * Adds a relation to a holder transition's list after a linear search by kind and entry address,
 * so repeating a pair only sets the flag again.
 */
#include "readers/relations.hpp"

#include <algorithm>

namespace vesk::readers {

void add_priority_pair(NetNode& entry, NetNode& holder, std::int32_t& priority_flag, RelationKind kind) {
  priority_flag = 1;
  std::vector<Relation>& relations = transition_node(holder).relations;
  const bool known = std::any_of(relations.begin(), relations.end(), [&](const Relation& relation) {
    return relation.kind == kind && relation.target == &entry;
  });
  if (!known) relations.push_back(Relation{kind, &entry, {}});
}

}  // namespace vesk::readers
