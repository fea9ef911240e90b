/*
 * Writes the text for one essential state's clocks and for its outgoing edges. Clock values and
 * clock transitions are parallel lists, so position i of both describes one clock, and the values
 * must be at least as many as the transitions. Edge text stops before the target, which the
 * listing class appends.
 */
#include "report/essential_listing.hpp"

#include <optional>

#include "net/net.hpp"
#include "net/time_bound.hpp"
#include "report/class_domain_text.hpp"

namespace vesk::report {

void print_firing_domain(std::span<const std::int32_t> clock_values,
                         std::span<const TransitionIndex> clock_transitions, bool as_clock_vector,
                         const Net& net, TextBuffer& out) {
  for (std::size_t i = 0; i < clock_transitions.size(); ++i) {
    const std::int32_t v = clock_values[i];
    if (as_clock_vector) {
      out.put('\t');
      print_domain_variable(i, clock_transitions, out, net);
      out.put(" = ").put_int(v).put('\n');
      continue;
    }
    const TimeInterval& interval = net.intervals[static_cast<std::size_t>(clock_transitions[i])];
    const std::int32_t a = closed_bound_value(interval.lower);
    // With static bound values 2 and 7 and a clock at 3, the lower bound is clamped from -1 to 0
    // and the upper becomes 4, giving "0 <= name <= 4".
    const std::int32_t lo = a - v > 0 ? a - v : 0;
    std::optional<std::int32_t> hi;
    if (interval.upper) hi = closed_bound_value(*interval.upper) - v;
    out.put('\t').put_int(lo).put(" <= ");
    print_domain_variable(i, clock_transitions, out, net);
    if (hi && *hi >= 0) out.put(" <= ").put_int(*hi);
    out.put('\n');
  }
}

void put_essential_edge(const Net& net, TextBuffer& out, const essential::EssentialMove& move,
                        bool label_transitions) {
  put_edge_label(net, out, move.transition, label_transitions);
  out.put('@').put_int(move.delay);
}

void put_essential_edge(const Net& net, TextBuffer& out, essential::EssentialStep step,
                        bool label_transitions) {
  if (step >= 0) {
    put_edge_label(net, out, step, label_transitions);
  } else {
    // A negative step is a delay stored with its sign flipped, so -3 prints "(3)". Widening to 64
    // bits first keeps the negation from overflowing at the smallest 32-bit value.
    out.put('(').put_int(-std::int64_t{step}).put(')');
  }
}

}  // namespace vesk::report
