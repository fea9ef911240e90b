#pragma once
// The two listings of a state class graph in the full report: the block of
// each class (its number, marking and firing domain) and the line of each
// class with its successors, an edge of the -W family showing the interval
// in which its transition can fire from the class.
#include <cstdint>
#include <string_view>

#include "net/marking.hpp"
#include "report/class_domain_text.hpp"
#include "report/edge_label.hpp"
#include "report/marking_text.hpp"
#include "report/net_view.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// How a construction's classes are listed.
struct ClassListingKind {
  DomainBoundForm form = DomainBoundForm::integer;
  bool clock_space = false;     // "clock space" instead of "domain"
  bool edge_intervals = true;   // the -W family writes firing intervals
};

// `G` is a stored-graph view whose states are classes (`marking(s)`,
// `domain(s)`).
template <class G>
class ClassListing {
 public:
  using State = typename G::State;
  ClassListing(const Net& net, const G& g, ClassListingKind kind, bool label_places,
               bool label_transitions)
      : net_(net), g_(g), kind_(kind), label_places_(label_places),
        label_transitions_(label_transitions) {}

  void class_block(TextBuffer& out, State s) {
    out.put("class ").put_int(g_.state_number(s)).put('\n');
    out.put("    marking\n\t");
    print_state_marking(net_, label_places_, out, g_.marking(s));
    out.put('\n');
    out.put(kind_.clock_space ? "    clock space\n" : "    domain\n");
    print_class_domain(out, net_, g_.domain(s), kind_.form, "\t");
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
      if (kind_.edge_intervals) {
        print_edge_firing_interval(out, g_.domain(s), t, kind_.form);
      }
      out.put('/').put_int(g_.state_number(g_.edge_target(s, i)));
    }
    out.put('\n');
  }

 private:
  const Net& net_;
  const G& g_;
  ClassListingKind kind_;
  bool label_places_;
  bool label_transitions_;
};

}  // namespace vesk::report
