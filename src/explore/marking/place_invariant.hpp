#pragma once
// Whether the net has a strictly positive place invariant: weights w > 0 with
// w . effect(t) = 0 for every transition. Then every reachable marking has
// the same weighted token sum, so no reachable marking strictly covers
// another one, and the store's stopping test can never succeed. The search
// gives up, answering false, on a net too large for it or when it would
// need more than a fixed amount of work.
#include <cstdint>

#include "explore/marking/exploration_net.hpp"

namespace vesk::marking {

bool has_positive_place_invariant(const ExplorationNet& net);

// About the most the search above may cost on the net: the words of its
// table written (at most its fixed limit), and the bytes of that table.
struct InvariantSearchCost {
  std::uint64_t work = 0;
  std::uint64_t bytes = 0;
};
InvariantSearchCost positive_invariant_search_cost(const ExplorationNet& net);

}  // namespace vesk::marking
