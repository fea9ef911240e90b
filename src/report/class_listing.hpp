#pragma once
// The two listings of a state class graph in the full report: the block of
// each class (its number, marking and firing domain) and the line of each
// class with its successors, an edge of the -W family (and of -Ws) showing
// the interval in which its transition can fire from the class.
#include <cstdint>
#include <string_view>

#include "net/failures.hpp"
#include "net/marking.hpp"
#include "report/class_domain_text.hpp"
#include "report/edge_label.hpp"
#include "report/marking_text.hpp"
#include "report/net_view.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// How a construction's classes are listed.
struct ClassListingKind {
  classes::BoundForm form = classes::BoundForm::integer;
  bool clock_space = false;    // "clock space" instead of "domain"
  bool edge_intervals = true;  // the -W family writes firing intervals
};

// `G` is a stored-graph view whose states are classes (`marking(s)`,
// `domain(s)`).
template <class G>
class ClassListing {
 public:
  using State = typename G::State;
  ClassListing(const Net& net, const G& g, ClassListingKind kind, bool label_places, bool label_transitions)
      : net_(net), g_(g), kind_(kind), label_places_(label_places), label_transitions_(label_transitions) {}

  // The class block: number, marking, firing domain.
  void state_line(TextBuffer& out, State s) {
    out.put("class ").put_int(g_.state_number(s)).put('\n');
    out.put("    marking\n\t");
    print_state_marking(net_, label_places_, out, g_.marking(s));
    if constexpr (requires { g_.data_word(s); }) {
      if (net_.data_module) print_state_data(net_, out, g_.data_word(s));
    }
    out.put('\n');
    out.put(kind_.clock_space ? "    clock space\n" : "    domain\n");
    print_class_domain(g_.domain(s), kind_.form, "\t", out, net_);
    out.put('\n');
  }

  void successor_line(TextBuffer& out, State s) {
    out.put_int(g_.state_number(s)).put(" -> ");
    bool first = true;
    const std::size_t count = g_.edge_count(s);
    for (std::size_t i = 0; i < count; ++i) {
      if (g_.edge_not_firable(s, i)) continue;
      if (!first) out.put(", ");
      first = false;
      const std::int32_t t = g_.edge_label(s, i);
      put_edge_label(net_, out, t, label_transitions_);
      if (g_.edge_pending(s, i)) {
        out.put("/?");
        continue;
      }
      if (kind_.edge_intervals) put_firing_interval(out, g_.domain(s), t);
      out.put('/').put_int(g_.state_number(g_.edge_target(s, i)));
    }
    out.put('\n');
  }

 private:
  // " in [lo,hi]" or " in [lo,w[".
  void put_firing_interval(TextBuffer& out, const classes::PackedDomain& d, std::int32_t t);

  const Net& net_;
  const G& g_;
  ClassListingKind kind_;
  bool label_places_;
  bool label_transitions_;
  classes::FiringDomain scratch_;
};

template <class G>
void ClassListing<G>::put_firing_interval(TextBuffer& out, const classes::PackedDomain& d, std::int32_t t) {
  // Every firing interval of a class has a finite lower bound and an upper
  // bound that is not minus infinity.
  const auto refuse = [] { throw InternalError("infinite bound in a firing interval, please report it"); };
  if (kind_.form == classes::BoundForm::integer) {
    const classes::FiringInterval i = edge_firing_interval<classes::IntegerBounds>(d, t, scratch_);
    if (classes::IntegerBounds::is_infinite(i.lower) || i.upper == -classes::integer_infinity) refuse();
    out.put(" in [").put_int(i.lower).put(',');
    if (i.upper == classes::integer_infinity) {
      out.put("w[");
    } else {
      out.put_int(i.upper).put(']');
    }
    return;
  }
  // A bracket turned outward marks an open endpoint, as in the net notation.
  const classes::FiringInterval i = edge_firing_interval<classes::TimeBounds>(d, t, scratch_);
  const auto lower = static_cast<TimeBound>(i.lower);
  const auto upper = static_cast<TimeBound>(i.upper);
  if (is_infinite_bound(lower) || is_minus_infinity(upper)) refuse();
  out.put(bound_is_open(lower) ? " in ]" : " in [").put_int(bound_value(lower)).put(',');
  if (is_plus_infinity(upper)) {
    out.put("w[");
  } else {
    out.put_int(bound_value(upper)).put(bound_is_open(upper) ? '[' : ']');
  }
}

}  // namespace vesk::report
