#pragma once
// The two listings of a stopwatch class graph: the block of each class (its
// number, marking (with the data word of a net with a data module), the
// transitions whose clocks are frozen in it, and the
// polyhedra library's text of its polyhedron) and the line of each class with
// its successors, which have no firing intervals.
#include <cstdint>
#include <string>
#include <vector>

#include "explore/classes/class_graph.hpp"
#include "explore/stopwatch/polyhedron_domains.hpp"
#include "explore/stopwatch/stopwatch_construction.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "report/class_listing.hpp"
#include "report/marking_text.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

class StopwatchListing {
 public:
  using State = classes::ClassIndex;
  StopwatchListing(const Net& net, const classes::ClassGraph& g, bool clock_space,
                   const modules::PolyhedraEntries& lib, bool label_places, bool label_transitions)
      : net_(net),
        g_(g),
        clock_space_(clock_space),
        lib_(lib),
        label_places_(label_places),
        edges_(net, g, ClassListingKind{classes::BoundForm::integer, clock_space, false}, label_places,
               label_transitions),
        workspace_(make_marking_workspace(static_cast<std::int32_t>(net.place_count()))) {}

  void state_line(TextBuffer& out, State s) {
    out.put("class ").put_int(g_.state_number(s)).put('\n');
    out.put("    marking\n\t");
    print_state_marking(net_, label_places_, out, g_.marking(s));
    const DataModuleBinding* module = g_.data_states() ? net_.data_module.get() : nullptr;
    if (module != nullptr) print_state_data(net_, out, g_.data_word(s));
    out.put('\n');
    const std::span<const TransitionIndex> transitions = g_.transitions(s);
    stopwatch::suspended_transitions(net_, workspace_, g_.marking(s), transitions, frozen_, module,
                                     g_.data_word(s));
    if (!frozen_.empty()) {
      out.put("    frozen\n\t");
      for (const TransitionIndex t : frozen_)
        out.put(net_.transition_names[static_cast<std::size_t>(t)]).put(' ');
      out.put('\n');
    }
    out.put(clock_space_ ? "    clock space\n" : "    domain\n");
    put_inequalities(out, s, transitions);
    out.put('\n');
  }

  void successor_line(TextBuffer& out, State s) { edges_.successor_line(out, s); }

 private:
  // The buffer doubles until the text fits, up to a cap: a library that
  // keeps asking for more is an error, never an overrun.
  static constexpr std::size_t buffer_cap = std::size_t{1} << 30;

  void put_inequalities(TextBuffer& out, State s, std::span<const TransitionIndex> transitions) {
    if (lib_.print_ineqs == nullptr) return;
    list_.assign(1, static_cast<std::int32_t>(transitions.size()));
    list_.insert(list_.end(), transitions.begin(), transitions.end());
    const POLKA_poly p = stopwatch::handle_of(g_.domain_words(s));
    for (;;) {
      const std::int32_t n =
          lib_.print_ineqs(buffer_.data(), static_cast<std::int32_t>(buffer_.size()), "\t", p, list_.data());
      if (n >= 0) {
        if (static_cast<std::size_t>(n) > buffer_.size())
          throw InternalError("polyhedra library text past its buffer, please report it");
        out.put(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
        return;
      }
      if (buffer_.size() >= buffer_cap)
        throw InternalError("polyhedra library text too long, please report it");
      buffer_.assign(buffer_.size() * 2, '\0');
    }
  }

  const Net& net_;
  const classes::ClassGraph& g_;
  bool clock_space_;
  const modules::PolyhedraEntries& lib_;
  bool label_places_;
  ClassListing<classes::ClassGraph> edges_;
  MarkingWorkspace workspace_;
  std::vector<TransitionIndex> frozen_;
  std::vector<std::int32_t> list_;
  std::vector<char> buffer_ = std::vector<char>(128);
};

}  // namespace vesk::report
