/*
 * Loosens a clock-space domain for transitions whose static interval has no upper bound. The input
 * is copied into out, which two loops then edit: the first drops limits on clocks that may lie on
 * either side of their eft, the second resets clocks that have certainly reached it. Both loops
 * read the input after out has been written, so the two must be different objects.
 */
#include "explore/classes/relaxation.hpp"

#include <algorithm>

#include "net/net.hpp"

namespace vesk::classes {

namespace {

const TimeInterval& interval_of(const Net& net, TransitionIndex t) {
  return net.intervals[static_cast<std::size_t>(t)];
}

}  // namespace

template <class Form>
bool relax_domain(const Net& net, const FiringDomain& domain, const RelaxationSettings& settings,
                  FiringDomain& out) {
  if (settings.bounded_intervals || settings.relax_off) return false;
  const std::size_t n = domain.n;
  const auto rows = domain.transitions;
  const bool any_unbounded = std::any_of(
      rows.begin(), rows.end(), [&](TransitionIndex t) { return interval_of(net, t).is_unbounded(); });
  if (!any_unbounded) return false;

  out.reshape(n);
  out.transitions = domain.transitions;
  std::copy(domain.table.begin(), domain.table.begin() + static_cast<std::ptrdiff_t>(n * n),
            out.table.begin());
  std::copy(domain.upper.begin(), domain.upper.begin() + static_cast<std::ptrdiff_t>(n), out.upper.begin());
  std::copy(domain.lower.begin(), domain.lower.begin() + static_cast<std::ptrdiff_t>(n), out.lower.begin());

  // Clocks that straddle their eft are relaxed as they are met; those past it
  // are set afterwards, from the highest row down, so that their columns win
  // over any row relaxed here. Every test reads the input domain.
  bool changed = false;
  for (std::size_t k = 0; k < n; ++k) {
    const TimeInterval& interval = interval_of(net, rows[k]);
    if (!interval.is_unbounded()) continue;
    const BoundWord eft = Form::endpoint(interval.lower);
    const auto reached = Form::wide(eft);
    // The second loop repeats this test on the same input, so a row is changed by at most one
    // loop. With eft 5, bounds 3 to 8 go on here, 6 to 8 wait for the second loop, and 1 to 4 stay
    // as they are.
    if (!Form::lower_below(Form::wide(domain.lower[k]), reached)) continue;
    if (!Form::reaches(reached, Form::wide(domain.upper[k]))) continue;
    out.upper[k] = Form::infinity;
    for (std::size_t c = n; c-- > 0;) {
      if (c == k) continue;
      const BoundWord entry = domain.at(k, c);
      // Entry (k, c) limits clock k to clock c plus the entry. With eft 5 and lower[c] 2, an entry
      // of 4 gives 6 and is dropped, while 1 gives 3 and is kept.
      if (!Form::is_plus_infinity(entry) && Form::reaches(reached, Form::sum(domain.lower[c], entry))) {
        out.at(k, c) = Form::infinity;
      }
    }
    changed = true;
  }
  for (std::size_t k = n; k-- > 0;) {
    const TimeInterval& interval = interval_of(net, rows[k]);
    if (!interval.is_unbounded()) continue;
    const BoundWord eft = Form::endpoint(interval.lower);
    if (Form::lower_below(Form::wide(domain.lower[k]), Form::wide(eft))) continue;
    out.lower[k] = eft;
    out.upper[k] = Form::infinity;
    for (std::size_t c = 0; c < n; ++c) {
      if (c == k) continue;
      out.at(k, c) = Form::infinity;
      const TimeInterval& other = interval_of(net, rows[c]);
      // Clock c is at most its static upper bound and clock k at least eft, so an upper bound of 7
      // and an eft of 5 give 2.
      out.at(c, k) =
          other.upper ? Form::narrow(Form::difference(Form::endpoint(*other.upper), eft)) : Form::infinity;
    }
  }
  // Only the first loop sets changed, so a domain altered by the second loop alone skips this
  // scan.
  if (changed) scan_transition_bounds<Form>(out);
  return true;
}

template bool relax_domain<IntegerBounds>(const Net&, const FiringDomain&, const RelaxationSettings&,
                                          FiringDomain&);
template bool relax_domain<TimeBounds>(const Net&, const FiringDomain&, const RelaxationSettings&,
                                       FiringDomain&);

}  // namespace vesk::classes
