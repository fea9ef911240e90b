/*
 * Walks the classes reachable from the live root, writing new numbers into the cursors and
 * redirecting successor entries that lead to subsumed classes. The queue is threaded through the
 * link cells, so the parent links of the classes reached are lost.
 */
#include "explore/classes/class_passes.hpp"

#include <vector>

namespace vesk::classes {

ClassIndex renumber_classes(ClassGraph& g, ClassIndex root, std::int32_t& states,
                            std::int32_t& transitions, std::int32_t& initial_number) {
  std::vector<std::uint8_t> seen(g.slot_count(), 0);
  std::uint32_t class_count = 0;
  std::uint32_t edge_count = 0;
  const ClassIndex r = g.live_class(root);
  initial_number = g.number(r);
  g.set_link(r, no_class);
  seen[r] = 1;
  g.set_cursor(r, static_cast<std::int32_t>(class_count++));
  // The scan queue runs through the link cells.
  ClassIndex head = r;
  ClassIndex tail = r;
  while (head != no_class) {
    const ClassIndex c = head;
    // The next class must be read before the link is cleared.
    head = g.link(c);
    g.set_link(c, no_class);
    if (head == no_class) tail = no_class;
    const std::size_t n = g.edge_count(c);
    for (std::size_t i = 0; i < n; ++i) {
      const ClassIndex target = g.edge_target(c, i);
      // Unexplored and not firable targets lie outside the slots and are not counted.
      if (!g.is_state(target)) continue;
      ++edge_count;
      const ClassIndex d = g.live_class(target);
      if (d != target) g.set_edge_target(c, i, d);
      if (seen[d]) continue;
      seen[d] = 1;
      g.set_link(d, no_class);
      g.set_cursor(d, static_cast<std::int32_t>(class_count++));
      // An emptied queue has no tail to link from, so d becomes its head.
      if (head == no_class) {
        head = d;
      } else {
        g.set_link(tail, d);
      }
      tail = d;
    }
  }
  states = static_cast<std::int32_t>(class_count);
  transitions = static_cast<std::int32_t>(edge_count);
  g.set_number_by_cursor(true);
  return r;
}

}  // namespace vesk::classes
