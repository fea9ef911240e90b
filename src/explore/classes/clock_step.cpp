#include "explore/classes/clock_step.hpp"

#include <algorithm>

#include "net/failures.hpp"
#include "net/net.hpp"

namespace vesk::classes {

namespace {

bool relation_holds(const TransitionRelation& relation, TransitionIndex t, TransitionIndex u) {
  const auto row = static_cast<std::size_t>(t);
  if (row >= relation.size()) return false;
  const RelationRow& r = relation[row];
  const auto column = static_cast<std::size_t>(u);
  return column < r.size() && r[column] != 0;
}

// What the rule reads of the net for one fired transition t.
template <class Form>
struct FiringView {
  const Net& net;
  const ClockRelations& relations;
  TransitionIndex t;

  // a(x) and b(x): the static lower bound, and the upper bound or +infinity.
  BoundWord a(TransitionIndex x) const {
    return Form::endpoint(net.intervals[static_cast<std::size_t>(x)].lower);
  }
  BoundWord b(TransitionIndex x) const {
    const TimeInterval& i = net.intervals[static_cast<std::size_t>(x)];
    return i.upper ? Form::endpoint(*i.upper) : Form::infinity;
  }
  bool has_precedence(TransitionIndex u) const {
    if (!relations.priorities) return false;
    return relation_holds(net.priority_relation, t, u) ||
           (relations.iptpn && relation_holds(net.disabling_relation, t, u));
  }
  bool coupled(TransitionIndex u) const {
    return relations.priorities && relations.iptpn && relation_holds(net.enabling_relation, t, u);
  }
};

// Whether t, at row p, can fire from d; found tells whether a coupled
// transition took part.
template <class Form>
bool can_fire(const FiringDomain& d, std::size_t p, const FiringView<Form>& v, bool& found) {
  found = false;
  const TransitionIndex t = v.t;
  if (v.has_precedence(t)) return false;
  const std::size_t n = d.n;
  if (n < 2) return true;
  const auto at = Form::wide(v.a(t));
  for (std::size_t k = n; k-- > 0;) {
    const TransitionIndex u = d.transitions[k];
    const BoundWord dk = d.at(p, k);
    if (v.has_precedence(u)) {
      // u must not be firable yet when t fires.
      if (!Form::lower_below(Form::wide(d.lower[k]), Form::wide(v.a(u)))) return false;
      if (Form::is_plus_infinity(dk)) continue;
      if (!Form::lower_below(at, Form::lower_sum(dk, v.a(u)))) return false;
      continue;
    }
    if (v.coupled(u)) {
      const auto au = Form::wide(v.a(u));
      for (std::size_t m = n; m-- > 0;) {
        const TransitionIndex w = d.transitions[m];
        const BoundWord e = d.at(k, m);
        if (v.has_precedence(w)) {
          if (Form::is_plus_infinity(e)) continue;
          if (!Form::lower_below(au, Form::lower_sum(e, v.a(w)))) return false;
        } else {
          const BoundWord bw = v.b(w);
          if (Form::is_plus_infinity(bw) || Form::is_plus_infinity(e)) continue;
          if (!Form::reaches(au, Form::sum(e, bw))) return false;
          found = true;
        }
      }
    }
    // The clock of t reaches a(t) before u must fire.
    const BoundWord bu = v.b(u);
    if (Form::is_plus_infinity(bu) || Form::is_plus_infinity(dk)) continue;
    if (!Form::reaches(at, Form::sum(dk, bu))) return false;
  }
  return true;
}

// The upper bound of a persistent clock, candidate by candidate: a deadline
// is a true minimum; a bound set by a transition with precedence ends just
// before that transition becomes firable, and replaces the current bound on
// equal values whatever their open bits.
template <class Form>
struct UpperBound {
  BoundWord word = Form::infinity;

  void deadline(typename Form::Wide s) {
    if (Form::upper_below(Form::wide(word), s)) word = Form::narrow(s);
  }
  void precedence(BoundWord s) {
    if (Form::is_infinite(s)) throw Undef{};
    if (Form::is_plus_infinity(word)) {
      word = Form::flip(s);
      return;
    }
    if (Form::is_infinite(word)) throw Undef{};
    if (Form::value(word) >= Form::value(s)) word = Form::flip(s);
  }
  // Old row c of transition w with entry e = table[q][c].
  void offer(const FiringView<Form>& v, TransitionIndex w, BoundWord e) {
    if (Form::is_plus_infinity(e)) return;
    if (v.has_precedence(w)) {
      precedence(Form::narrow(Form::sum(e, v.a(w))));
      return;
    }
    const BoundWord bw = v.b(w);
    if (Form::is_plus_infinity(bw)) return;
    deadline(Form::sum(e, bw));
  }
  // The same with the row's transition read beforehand.
  void offer(const RowTiming& w, BoundWord e) {
    if (Form::is_plus_infinity(e)) return;
    if (w.precedence) {
      precedence(Form::narrow(Form::sum(e, w.lower)));
      return;
    }
    if (Form::is_plus_infinity(w.upper)) return;
    deadline(Form::sum(e, w.upper));
  }
};

// What the upper bounds read of the transition of every parent row, read
// once per successor; false (rows unusable) when a static bound has no word
// of the form, which the rule then meets, or not, as it reads them.
template <class Form>
bool read_row_timing(const FiringDomain& d, const FiringView<Form>& v, std::vector<RowTiming>& rows) {
  rows.resize(d.n);
  try {
    for (std::size_t c = 0; c < d.n; ++c) {
      const TransitionIndex w = d.transitions[c];
      rows[c] = RowTiming{v.has_precedence(w), v.a(w), v.b(w)};
    }
  } catch (const Undef&) {
    return false;
  }
  return true;
}

}  // namespace

template <class Form>
std::optional<PackedDomain> successor_clock_domain(std::span<const TransitionIndex> newly_enabled,
                                                   const PackedDomain& parent, TransitionIndex t,
                                                   const Net& net, std::span<const TransitionIndex> disabled,
                                                   const ClockStepSettings& settings, StepScratch& scratch) {
  FiringDomain& d = scratch.parent;
  expand_domain<Form>(parent, d);
  const std::size_t n = d.n;
  const std::size_t p = position_of(d.transitions, t);
  const FiringView<Form> v{net, settings.relations, t};
  bool found = false;
  if (!can_fire<Form>(d, p, v, found)) return std::nullopt;
  const BoundWord at = v.a(t);

  merge_persistent_rows<true>(d.transitions, p, disabled, newly_enabled, scratch,
                              [](TransitionIndex) { return OriginEntry{}; });

  FiringDomain& s = scratch.successor;
  const std::size_t ns = scratch.transitions.size();
  s.reshape(ns);
  s.transitions = scratch.transitions;
  std::fill(s.table.begin(), s.table.end(), Form::infinity);
  std::fill(s.lower.begin(), s.lower.end(), Form::zero);
  std::fill(s.upper.begin(), s.upper.end(), Form::zero);
  const auto& origins = scratch.origins;
  const auto& gone = scratch.disabled_positions;
  const bool rows_read = read_row_timing<Form>(d, v, scratch.row_timing);
  for (std::size_t i = ns; i-- > 0;) {
    if (!origins[i].is_persistent()) continue;
    const auto q = static_cast<std::size_t>(origins[i].old_position);
    const TransitionIndex u = d.transitions[q];
    // Lower bound: the clock of t has reached a(t) (or, with a coupled
    // transition, every coupled clock its own lower bound).
    BoundWord lower = d.lower[q];
    if (!found) {
      const BoundWord e = d.at(p, q);
      if (!Form::is_plus_infinity(e)) {
        const auto candidate = Form::difference(at, e);
        if (Form::lower_below(Form::wide(lower), candidate)) lower = Form::narrow(candidate);
      }
    } else {
      if (v.coupled(u)) lower = v.a(u);
      for (std::size_t c = n; c-- > 0;) {
        const TransitionIndex w = d.transitions[c];
        const BoundWord e = d.at(c, q);
        if (!v.coupled(w) || Form::is_plus_infinity(e)) continue;
        const auto candidate = Form::difference(v.a(w), e);
        if (Form::lower_below(Form::wide(lower), candidate)) lower = Form::narrow(candidate);
      }
    }
    s.lower[i] = lower;
    // Upper bound: the persistent clocks, u itself when it has precedence,
    // then t and the disabled transitions.
    UpperBound<Form> upper;
    if (rows_read) {
      const RowTiming* const timing = scratch.row_timing.data();
      const BoundWord* const row_q = d.table.data() + q * n;
      for (std::size_t j = ns; j-- > 0;) {
        if (!origins[j].is_persistent()) continue;
        const auto c = static_cast<std::size_t>(origins[j].old_position);
        upper.offer(timing[c], row_q[c]);
      }
      if (timing[q].precedence) upper.precedence(timing[q].lower);
      upper.offer(timing[p], row_q[p]);
      for (const std::int32_t c : gone) {
        const auto row = static_cast<std::size_t>(c);
        if (row != p) upper.offer(timing[row], row_q[row]);
      }
    } else {
      for (std::size_t j = ns; j-- > 0;) {
        if (!origins[j].is_persistent()) continue;
        const auto c = static_cast<std::size_t>(origins[j].old_position);
        upper.offer(v, d.transitions[c], d.at(q, c));
      }
      if (v.has_precedence(u)) upper.precedence(v.a(u));
      upper.offer(v, t, d.at(q, p));
      for (const std::int32_t c : gone) {
        const auto row = static_cast<std::size_t>(c);
        if (row != p) upper.offer(v, d.transitions[row], d.at(q, row));
      }
    }
    s.upper[i] = upper.word;
  }
  for (std::size_t a = ns; a-- > 0;) {
    if (!origins[a].is_persistent()) continue;
    const auto qa = static_cast<std::size_t>(origins[a].old_position);
    const bool unbounded = Form::is_plus_infinity(s.upper[a]);
    for (std::size_t b = ns; b-- > 0;) {
      if (b == a || !origins[b].is_persistent()) continue;
      const BoundWord old = d.at(qa, static_cast<std::size_t>(origins[b].old_position));
      if (unbounded) {
        s.at(a, b) = old;
        continue;
      }
      const auto implied = Form::difference(s.upper[a], s.lower[b]);
      s.at(a, b) = Form::upper_below(implied, Form::wide(old)) ? old : Form::narrow(implied);
    }
  }
  const bool relaxed = relax_domain<Form>(net, s, settings.relaxation, scratch.relaxed);
  return pack_domain<Form>(relaxed ? scratch.relaxed : s, scratch.packed);
}

template std::optional<PackedDomain> successor_clock_domain<IntegerBounds>(
    std::span<const TransitionIndex>, const PackedDomain&, TransitionIndex, const Net&,
    std::span<const TransitionIndex>, const ClockStepSettings&, StepScratch&);
template std::optional<PackedDomain> successor_clock_domain<TimeBounds>(
    std::span<const TransitionIndex>, const PackedDomain&, TransitionIndex, const Net&,
    std::span<const TransitionIndex>, const ClockStepSettings&, StepScratch&);

}  // namespace vesk::classes
