#pragma once
// The static intervals of the analysed net: forgotten under -tc, else scaled
// by -sc and, for the essential-state modes, made discrete (open finite ends
// closed on the integer grid).
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "net/parsed_net.hpp"
#include "net/prepare/prepare.hpp"
#include "net/time_bound.hpp"

namespace vesk {

// One interval per transition node, in the order given. Warnings go to err;
// an interval that discrete time empties, or a scaled bound beyond the
// encodable range, writes its message and raises Bye.
std::vector<TimeInterval> prepare_intervals(std::span<NetNode* const> transitions,
                                            const PrepareOptions& options, NetFlags& flags,
                                            std::ostream& err);

}  // namespace vesk
