#pragma once
// Arcs and relations as the readers record them on a transition: new arcs
// and relations go to the front of their list; arcs are never merged, a
// relation is recorded once per kind and source.
#include <cstdint>

#include "net/parsed_net.hpp"

namespace vesk::readers {

// Records the relation (kind, entry) on the holder transition unless the
// holder already has it (same kind, same node), and sets the priority flag
// in either case. In the .net notation «pr a > b» makes b the holder and a
// the entry.
void add_priority_pair(NetNode& entry, NetNode& holder, std::int32_t& priority_flag, RelationKind kind);

}  // namespace vesk::readers
