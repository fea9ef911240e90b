#include "explore/classes/domain_step_w.hpp"

#include <algorithm>
#include <limits>

#include "net/failures.hpp"
#include "net/list_helpers.hpp"
#include "net/net.hpp"

namespace vesk::classes {

namespace {

[[noreturn]] void raise_unpaired_lists() {
  throw InternalError("successor transitions that do not pair with their origins, please report it");
}

// t can fire first when no other variable must lie below its own: an entry
// x_i - x_p strictly below the closed zero (negative, or an open zero) blocks.
template <class Form>
bool can_fire_first(const FiringDomain& d, std::size_t p) {
  if (d.n < 2) return true;
  for (std::size_t i = d.n; i-- > 0;) {
    if (i != p && Form::upper_below(Form::wide(Form::zero), Form::wide(d.at(i, p)))) return false;
  }
  return true;
}

// The bound of a dynamic persistent transition, passed through its
// "dyn_prst_" function when the module has one; the module sees and returns
// plain values, so the bound comes back closed.
template <class Form>
BoundWord persistent_bound(const DynamicTiming& timing, DataWord data, TransitionIndex u,
                           TransitionIndex fired, BoundWord bound) {
  if (Form::is_infinite(bound)) throw Undef{};
  const auto at = static_cast<std::size_t>(u);
  const auto function = at < timing.persistent.size() ? timing.persistent[at] : nullptr;
  std::int32_t v = Form::value(bound);
  if (function != nullptr) {
    v = function(data, v, timing.keys[static_cast<std::size_t>(fired)]);
    check_module_time(timing, "dyn_prst_", u, v);
  }
  return Form::closed(v);
}

// The -W and -Ws step read straight from the parent's packed form, with no
// table: an entry of the parent is its implied bound unless listed, listed
// entries are few, and every successor entry is either an old difference or
// the bound its row and column imply. Taken for domains whose bounds have
// values in [0, +infinity] and listed entries strictly tighter than their
// implied bounds (as every packed domain has them), without dynamic timing,
// where no word of the table step can leave the 30-bit range; anything else
// goes the table's way.
enum class PackedStep : std::uint8_t { table, not_firable, packed };

template <class Form>
constexpr bool open_word(BoundWord w) {
  if constexpr (Form::form == BoundForm::time_bound) {
    return bound_is_open(static_cast<TimeBound>(w));
  } else {
    return false;
  }
}

template <class Form>
class PackedParent {
 public:
  PackedParent(const PackedDomain& d, std::vector<std::uint32_t>& row_keys)
      : n_(d.dimension()),
        lower_(d.lower()),
        upper_(d.upper()),
        keys_(d.keys),
        listed_(d.listed()),
        row_keys_(row_keys) {}

  // Indexes the listed entries by row; false when the domain is outside the
  // fast step's range.
  bool index() {
    if (listed_.size() != keys_.size()) {
      throw InternalError("packed firing domain with mismatched bounds, please report it");
    }
    for (std::size_t i = 0; i < n_; ++i) {
      if (Form::is_infinite(lower_[i]) || Form::value(lower_[i]) < 0) return false;
      if (!Form::is_plus_infinity(upper_[i]) &&
          (Form::is_infinite(upper_[i]) || Form::value(upper_[i]) < 0 ||
           Form::value(upper_[i]) > static_cast<std::int32_t>(max_finite_magnitude))) {
        return false;
      }
    }
    if (keys_.empty()) return true;
    row_keys_.assign(n_ + 1, 0);
    std::int64_t previous = -1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const std::int32_t key = keys_[k];
      if (key < 0 || static_cast<std::size_t>(key) >= n_ * n_) {
        throw InternalError("packed firing domain with a key outside its table, please report it");
      }
      const auto i = static_cast<std::size_t>(key) / n_;
      const auto j = static_cast<std::size_t>(key) % n_;
      // Ascending keys off the diagonal, each tighter than its implied bound.
      if (key <= previous || i == j || Form::is_plus_infinity(upper_[i]) ||
          !Form::upper_below(Form::difference(upper_[i], lower_[j]), Form::wide(listed_[k]))) {
        return false;
      }
      previous = key;
      ++row_keys_[i + 1];
    }
    for (std::size_t i = 0; i < n_; ++i) row_keys_[i + 1] += row_keys_[i];
    return true;
  }
  std::size_t n() const { return n_; }
  BoundWord lower(std::size_t i) const { return lower_[i]; }
  BoundWord upper(std::size_t i) const { return upper_[i]; }
  std::span<const std::int32_t> keys() const { return keys_; }
  BoundWord listed(std::size_t k) const { return listed_[k]; }
  bool has_listed(std::size_t i) const { return !keys_.empty() && row_keys_[i] != row_keys_[i + 1]; }
  // Entry [i][j] as the expanded table holds it.
  BoundWord at(std::size_t i, std::size_t j) const {
    if (i == j) return Form::zero;
    if (Form::is_plus_infinity(upper_[i])) return Form::infinity;
    if (has_listed(i)) {
      const auto key = static_cast<std::int32_t>(i * n_ + j);
      for (std::uint32_t k = row_keys_[i]; k < row_keys_[i + 1]; ++k) {
        if (keys_[k] == key) return listed_[k];
      }
    }
    return Form::narrow(Form::difference(upper_[i], lower_[j]));
  }

 private:
  std::size_t n_;
  std::span<const BoundWord> lower_, upper_;
  std::span<const std::int32_t> keys_;
  std::span<const BoundWord> listed_;
  std::vector<std::uint32_t>& row_keys_;
};

// The finite upper bound of the parent that implies the loosest -table[c][q]
// over the rows c other than q: the least value, an open one first. The two
// best rows serve every column.
template <class Form>
struct LeastUppers {
  std::size_t best = no_row;
  std::size_t second = no_row;
  static constexpr std::size_t no_row = ~std::size_t{0};

  LeastUppers(const PackedParent<Form>& d) {
    for (std::size_t c = 0; c < d.n(); ++c) {
      if (Form::is_plus_infinity(d.upper(c))) continue;
      if (best == no_row || before(d, c, best)) {
        second = best;
        best = c;
      } else if (second == no_row || before(d, c, second)) {
        second = c;
      }
    }
  }
  static bool before(const PackedParent<Form>& d, std::size_t a, std::size_t b) {
    const std::int32_t va = Form::value(d.upper(a));
    const std::int32_t vb = Form::value(d.upper(b));
    return va < vb || (va == vb && open_word<Form>(d.upper(a)) && !open_word<Form>(d.upper(b)));
  }
  std::size_t other_than(std::size_t q) const { return best == q ? second : best; }
};

template <class Form, class Origins>
PackedStep packed_successor(const PackedDomain& parent, TransitionIndex t, StepScratch& scratch,
                            Origins&& origins_of, PackedDomain& out) {
  PackedParent<Form> d(parent, scratch.row_keys);
  if (parent.bounds.size() < 2 * d.n() || !d.index()) return PackedStep::table;
  const std::size_t n = d.n();
  const std::size_t p = position_of(parent.transitions, t);
  if (n >= 2) {
    for (std::size_t i = n; i-- > 0;) {
      if (i != p && Form::upper_below(Form::wide(Form::zero), Form::wide(d.at(i, p)))) {
        return PackedStep::not_firable;
      }
    }
  }
  origins_of(parent.transitions, p);
  const LeastUppers<Form> least(d);
  const auto& origins = scratch.origins;
  const std::size_t ns = scratch.transitions.size();
  std::vector<BoundWord>& lower = scratch.successor.lower;
  std::vector<BoundWord>& upper = scratch.successor.upper;
  lower.resize(ns);
  upper.resize(ns);
  const std::span<const std::int32_t> keys = d.keys();
  for (std::size_t i = 0; i < ns; ++i) {
    const OriginEntry& origin = origins[i];
    if (!origin.is_persistent()) {
      lower[i] = origin.interval.lower;
      upper[i] = origin.interval.upper;
      if (Form::is_infinite(lower[i]) || Form::value(lower[i]) < 0) return PackedStep::table;
      continue;
    }
    const auto q = static_cast<std::size_t>(origin.old_position);
    upper[i] = d.at(q, p);
    // The largest -table[c][q] as a lower endpoint, and the closed zero:
    // a listed entry is tighter than the implied one of its row, so both
    // kinds can be offered.
    BoundWord l = Form::zero;
    const auto offer = [&](BoundWord entry) {
      const BoundWord y = Form::neg(entry);
      if (!Form::is_plus_infinity(y) && Form::lower_below(Form::wide(l), Form::wide(y))) l = y;
    };
    if (const std::size_t c = least.other_than(q); c != LeastUppers<Form>::no_row) {
      offer(Form::narrow(Form::difference(d.upper(c), d.lower(q))));
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (static_cast<std::size_t>(keys[k]) % n == q) offer(d.listed(k));
    }
    lower[i] = l;
  }
  PackedBuffer& packed = scratch.packed;
  packed.keys.clear();
  packed.bounds.resize(2 * ns);
  for (std::size_t i = 0; i < ns; ++i) {
    packed.bounds[i] = lower[i];
    packed.bounds[ns + i] = upper[i];
  }
  // In a row of the parent without listed entries, entry [a][b] is the old
  // U_qa - L_qb, listed only when its value is at most U'_a - L'_b, that is
  // U_qa - U'_a <= L_qb - L'_b (strictly below with closed words only): the
  // row needs a look only when its left side is that small for some other
  // column.
  std::int64_t widest = std::numeric_limits<std::int64_t>::min();
  std::int64_t second_widest = widest;
  std::size_t widest_column = ns;
  for (std::size_t b = 0; b < ns; ++b) {
    if (!origins[b].is_persistent()) continue;
    const std::int64_t w =
        std::int64_t{Form::value(d.lower(static_cast<std::size_t>(origins[b].old_position)))} -
        Form::value(lower[b]);
    if (w > widest) {
      second_widest = widest;
      widest = w;
      widest_column = b;
    } else if (w > second_widest) {
      second_widest = w;
    }
  }
  for (std::size_t a = 0; a < ns; ++a) {
    if (!origins[a].is_persistent() || Form::is_plus_infinity(upper[a])) continue;
    const auto qa = static_cast<std::size_t>(origins[a].old_position);
    if (!d.has_listed(qa)) {
      const std::int64_t left = std::int64_t{Form::value(d.upper(qa))} - Form::value(upper[a]);
      const std::int64_t right = widest_column == a ? second_widest : widest;
      if (left > right || (Form::form == BoundForm::integer && left == right)) continue;
    }
    for (std::size_t b = 0; b < ns; ++b) {
      if (b == a || !origins[b].is_persistent()) continue;
      const BoundWord old = d.at(qa, static_cast<std::size_t>(origins[b].old_position));
      if (Form::upper_below(Form::difference(upper[a], lower[b]), Form::wide(old))) {
        packed.keys.push_back(static_cast<std::int32_t>(a * ns + b));
        packed.bounds.push_back(old);
      }
    }
  }
  std::uint32_t h = 0;
  for (std::size_t i = ns; i-- > 0;) {
    if (Form::is_infinite(lower[i])) throw Undef{};
    h = fold_domain_hash(h, Form::value(lower[i]), Form::is_infinite(upper[i]) ? 0 : Form::value(upper[i]));
  }
  out = PackedDomain{finish_domain_hash(h, packed.keys.size(), ns), packed.bounds, packed.keys,
                     scratch.transitions};
  return PackedStep::packed;
}

}  // namespace

void raise_missing_disabled_row() {
  throw InternalError("list element missing from its enclosing list, please report it");
}

std::size_t position_of(std::span<const TransitionIndex> transitions, TransitionIndex t) {
  for (std::size_t p = 0; p < transitions.size(); ++p) {
    if (transitions[p] == t) return p;
  }
  throw InternalError("fired transition missing from its class, please report it");
}

template <class Form>
void successor_entries(std::span<const std::int32_t> persistent_positions,
                       std::span<const TransitionIndex> successor_transitions,
                       std::span<const TransitionIndex> persistent_transitions,
                       std::span<const TransitionIndex> newly_enabled, const Net& net,
                       const DynamicTiming& timing, DataWord data, std::vector<OriginEntry>& out) {
  out.clear();
  std::size_t kept = 0;
  std::size_t fresh = 0;
  for (const TransitionIndex x : successor_transitions) {
    if (kept < persistent_transitions.size() && persistent_transitions[kept] == x) {
      if (kept >= persistent_positions.size()) raise_unpaired_lists();
      out.push_back(OriginEntry{persistent_positions[kept], {}});
      ++kept;
    } else {
      if (fresh >= newly_enabled.size()) raise_unpaired_lists();
      out.push_back(OriginEntry{-1, entry_interval<Form>(net, timing, data, newly_enabled[fresh])});
      ++fresh;
    }
  }
}

namespace {

// The step, with the successor's transitions and origins made by
// origins_of(parent transitions, p) once t is known to fire first.
template <class Form, class Origins>
std::optional<PackedDomain> step_domain(const PackedDomain& parent, TransitionIndex t,
                                        const DynamicTiming& timing, DataWord data, StepScratch& scratch,
                                        Origins&& origins_of) {
  if (timing.dynamic.empty()) {
    PackedDomain packed;
    switch (packed_successor<Form>(parent, t, scratch, origins_of, packed)) {
      case PackedStep::packed: return packed;
      case PackedStep::not_firable: return std::nullopt;
      case PackedStep::table: break;
    }
  }
  FiringDomain& d = scratch.parent;
  expand_domain<Form>(parent, d);
  const std::size_t n = d.n;
  const std::size_t p = position_of(d.transitions, t);
  if (!can_fire_first<Form>(d, p)) return std::nullopt;
  origins_of(d.transitions, p);

  FiringDomain& s = scratch.successor;
  const std::size_t ns = scratch.transitions.size();
  s.reshape(ns);
  s.transitions = scratch.transitions;
  std::fill(s.table.begin(), s.table.end(), Form::infinity);
  const auto& origins = scratch.origins;
  for (std::size_t i = ns; i-- > 0;) {
    const OriginEntry& origin = origins[i];
    if (!origin.is_persistent()) {
      s.lower[i] = origin.interval.lower;
      s.upper[i] = origin.interval.upper;
      continue;
    }
    const auto q = static_cast<std::size_t>(origin.old_position);
    s.upper[i] = d.at(q, p);
    // The largest of the closed zero and every -table[c][q] as a lower
    // endpoint (an open word wins on equal values); an infinite entry never
    // raises it.
    BoundWord lower = Form::zero;
    for (std::size_t c = 0; c < n; ++c) {
      const BoundWord y = Form::neg(d.at(c, q));
      if (!Form::is_plus_infinity(y) && Form::lower_below(Form::wide(lower), Form::wide(y))) lower = y;
    }
    s.lower[i] = lower;
    const TransitionIndex u = d.transitions[q];
    if (timing.is_dynamic(u)) {
      s.upper[i] = persistent_bound<Form>(timing, data, u, t, s.upper[i]);
      s.lower[i] = persistent_bound<Form>(timing, data, u, t, s.lower[i]);
    }
  }
  for (std::size_t a = ns; a-- > 0;) {
    if (!origins[a].is_persistent() || Form::is_plus_infinity(s.upper[a])) continue;
    const auto qa = static_cast<std::size_t>(origins[a].old_position);
    const TransitionIndex u = d.transitions[qa];
    const bool dynamic = timing.is_dynamic(u);
    for (std::size_t b = ns; b-- > 0;) {
      if (b == a || !origins[b].is_persistent()) continue;
      const auto qb = static_cast<std::size_t>(origins[b].old_position);
      const BoundWord old = d.at(qa, qb);
      const auto implied = Form::difference(s.upper[a], s.lower[b]);
      BoundWord e = Form::upper_below(implied, Form::wide(old)) ? old : Form::narrow(implied);
      if (dynamic) e = persistent_bound<Form>(timing, data, u, t, e);
      s.at(a, b) = e;
    }
  }
  return pack_domain<Form>(s, scratch.packed);
}

}  // namespace

template <class Form>
std::optional<PackedDomain> successor_domain(std::span<const TransitionIndex> newly_enabled,
                                             const PackedDomain& parent, TransitionIndex t, const Net& net,
                                             std::span<const TransitionIndex> disabled,
                                             const DynamicTiming& timing, DataWord data,
                                             StepScratch& scratch) {
  return step_domain<Form>(parent, t, timing, data, scratch,
                           [&](std::span<const TransitionIndex> transitions, std::size_t p) {
                             merge_persistent_rows<false>(transitions, p, disabled, newly_enabled, scratch,
                                                   [&](TransitionIndex x) {
                                                     return OriginEntry{
                                                         -1, entry_interval<Form>(net, timing, data, x)};
                                                   });
                           });
}

template <class Form>
std::optional<PackedDomain> successor_domain_after(std::span<const TransitionIndex> staying,
                                                   std::span<const TransitionIndex> enabled_after,
                                                   const PackedDomain& parent, TransitionIndex t,
                                                   const Net& net, const DynamicTiming& timing, DataWord data,
                                                   StepScratch& scratch) {
  return step_domain<Form>(
      parent, t, timing, data, scratch, [&](std::span<const TransitionIndex> transitions, std::size_t) {
        // T' is the enabled list after the firing, which holds L: a
        // transition of it keeps its variable when it is in L and is not t.
        scratch.transitions.assign(enabled_after.begin(), enabled_after.end());
        scratch.origins.clear();
        std::size_t l = 0;
        std::size_t k = 0;
        for (const TransitionIndex x : enabled_after) {
          for (; l < staying.size() && staying[l] < x; ++l) {
            if (staying[l] != t) raise_unpaired_lists();
          }
          if (x != t && l < staying.size() && staying[l] == x) {
            ++l;
            while (k < transitions.size() && transitions[k] < x) ++k;
            if (k == transitions.size() || transitions[k] != x) raise_unpaired_lists();
            scratch.origins.push_back(OriginEntry{static_cast<std::int32_t>(k), {}});
          } else {
            scratch.origins.push_back(OriginEntry{-1, entry_interval<Form>(net, timing, data, x)});
          }
        }
        for (; l < staying.size(); ++l) {
          if (staying[l] != t) raise_unpaired_lists();
        }
      });
}

template void successor_entries<IntegerBounds>(std::span<const std::int32_t>,
                                               std::span<const TransitionIndex>,
                                               std::span<const TransitionIndex>,
                                               std::span<const TransitionIndex>, const Net&,
                                               const DynamicTiming&, DataWord, std::vector<OriginEntry>&);
template void successor_entries<TimeBounds>(std::span<const std::int32_t>, std::span<const TransitionIndex>,
                                            std::span<const TransitionIndex>,
                                            std::span<const TransitionIndex>, const Net&,
                                            const DynamicTiming&, DataWord, std::vector<OriginEntry>&);
template std::optional<PackedDomain> successor_domain<IntegerBounds>(
    std::span<const TransitionIndex>, const PackedDomain&, TransitionIndex, const Net&,
    std::span<const TransitionIndex>, const DynamicTiming&, DataWord, StepScratch&);
template std::optional<PackedDomain> successor_domain<TimeBounds>(
    std::span<const TransitionIndex>, const PackedDomain&, TransitionIndex, const Net&,
    std::span<const TransitionIndex>, const DynamicTiming&, DataWord, StepScratch&);
template std::optional<PackedDomain> successor_domain_after<IntegerBounds>(
    std::span<const TransitionIndex>, std::span<const TransitionIndex>, const PackedDomain&, TransitionIndex,
    const Net&, const DynamicTiming&, DataWord, StepScratch&);
template std::optional<PackedDomain> successor_domain_after<TimeBounds>(std::span<const TransitionIndex>,
                                                                        std::span<const TransitionIndex>,
                                                                        const PackedDomain&, TransitionIndex,
                                                                        const Net&, const DynamicTiming&,
                                                                        DataWord, StepScratch&);

}  // namespace vesk::classes
