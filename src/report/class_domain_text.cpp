/*
 * Computes when a transition can fire from a state class and writes the class's inequalities as
 * text. The interval is worked out on an expanded copy in the caller's scratch, whose earlier
 * contents are lost; printing reads the packed domain directly. WordText hides the difference
 * between plain integer words and time bounds that carry an open bit, so one printing routine
 * serves both forms.
 */
#include "report/class_domain_text.hpp"

#include "net/failures.hpp"
#include "net/net.hpp"

namespace vesk::report {

using classes::BoundForm;
using classes::BoundWord;
using classes::FiringDomain;
using classes::FiringInterval;
using classes::PackedDomain;

// Row i of the expanded table bounds x_t - x_b. Capping it at zero says that t fires no later than
// b: a t in [2,5] beside an independent b in [0,3] is left with [2,3].
template <class Form>
FiringInterval edge_firing_interval(const PackedDomain& domain, TransitionIndex t, FiringDomain& scratch) {
  classes::expand_domain<Form>(domain, scratch);
  const std::size_t n = scratch.n;
  std::size_t i = 0;
  while (i < n && scratch.transitions[i] != t) ++i;
  if (i == n) throw InternalError("edge transition missing from its class, please report it");
  for (std::size_t b = n; b-- > 0;) {
    // The diagonal compares t with itself and is no constraint.
    if (b == i) continue;
    BoundWord& entry = scratch.at(i, b);
    if (!Form::upper_below(Form::wide(Form::zero), Form::wide(entry))) entry = Form::zero;
  }
  // Must follow the capping, as it derives the bounds returned below from the changed row.
  classes::scan_transition_bounds<Form>(scratch);
  return {scratch.lower[i], scratch.upper[i]};
}

// The template body is visible only here, so each form used elsewhere needs its own instantiation.
template FiringInterval edge_firing_interval<classes::IntegerBounds>(const PackedDomain&, TransitionIndex,
                                                                     FiringDomain&);
template FiringInterval edge_firing_interval<classes::TimeBounds>(const PackedDomain&, TransitionIndex,
                                                                  FiringDomain&);

namespace {

// How one form's words are written.
struct WordText {
  BoundForm form;

  std::int64_t value(BoundWord w) const {
    return form == BoundForm::integer ? w : classes::TimeBounds::value(w);
  }
  std::string_view relation(BoundWord w) const {
    return form == BoundForm::time_bound && bound_is_open(static_cast<TimeBound>(w)) ? " < " : " <= ";
  }
  bool lower_left_out(BoundWord w) const {
    if (form == BoundForm::integer) return w == -classes::integer_infinity;
    // The open bit is masked off so that infinity is recognised with or without it.
    return (static_cast<TimeBound>(w) & ~open_bit) == minus_infinity;
  }
  bool upper_left_out(BoundWord w) const {
    if (form == BoundForm::integer) return w == classes::integer_infinity;
    return (static_cast<TimeBound>(w) & ~open_bit) == plus_infinity;
  }
};

}  // namespace

void print_domain_variable(std::size_t i, std::span<const TransitionIndex> transitions, TextBuffer& out,
                           const Net& net) {
  const TransitionIndex t = transitions[i];
  if (t < 0) {
    // Widened before negation, because the smallest 32-bit value has no 32-bit opposite.
    out.put('x').put_int(-std::int64_t{t});
    return;
  }
  out.put(net.transition_names[static_cast<std::size_t>(t)]);
  std::size_t first = 0;
  while (transitions[first] != t) ++first;  // stops at i at the latest
  // The difference is the right k only while variables of one transition are adjacent: for {4, 4,
  // 7}, i = 1 gives "#1".
  if (first != i) out.put('#').put_int(static_cast<std::int64_t>(i - first));
}

void print_class_domain(const PackedDomain& domain, BoundForm form, std::string_view prefix, TextBuffer& out,
                        const Net& net) {
  const WordText text{form};
  const std::size_t n = domain.dimension();
  const auto transitions = domain.transitions;
  const auto lower = domain.lower();
  const auto upper = domain.upper();
  for (std::size_t i = 0; i < n; ++i) {
    out.put(prefix);
    if (!text.lower_left_out(lower[i])) out.put_int(text.value(lower[i])).put(text.relation(lower[i]));
    print_domain_variable(i, transitions, out, net);
    if (!text.upper_left_out(upper[i])) out.put(text.relation(upper[i])).put_int(text.value(upper[i]));
    out.put('\n');
  }
  const auto listed = domain.listed();
  for (std::size_t k = 0; k < domain.keys.size(); ++k) {
    const std::int32_t key = domain.keys[k];
    // Checked before decoding; with n = 0 every key is refused, so the divisions below never
    // divide by zero.
    if (key < 0 || static_cast<std::size_t>(key) >= n * n || k >= listed.size()) {
      throw InternalError("firing domain with a key outside its table, please report it");
    }
    out.put(prefix);
    // A key is row * n + column: with n = 3, key 5 is variable 1 minus variable 2.
    print_domain_variable(static_cast<std::size_t>(key) / n, transitions, out, net);
    out.put(" - ");
    print_domain_variable(static_cast<std::size_t>(key) % n, transitions, out, net);
    if (!text.upper_left_out(listed[k])) out.put(text.relation(listed[k])).put_int(text.value(listed[k]));
    out.put('\n');
  }
}

}  // namespace vesk::report
