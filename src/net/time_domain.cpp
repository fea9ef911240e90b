/*
 * Unpacks stored firing domains into full tables and tightens the bounds of a domain in place.
 * Unpacking first fills the table with defaults derived from the lower and upper bounds, then
 * overwrites the entries that have a stored value. Tightening combines bounds through each pivot
 * transition in turn, and replaces a word only when the candidate is strictly tighter.
 */
#include "net/time_domain.hpp"

#include "net/failures.hpp"

namespace vesk {

namespace {

// At equal values an open end is the tighter one, so open 3 replaces closed 3 but not the reverse.
void raise_lower(TimeBound& bound, TimeBound candidate) {
  if (lower_bound_below(bound, candidate)) bound = candidate;
}

void lower_upper(TimeBound& bound, TimeBound candidate) {
  if (upper_bound_below(bound, candidate)) bound = candidate;
}

}  // namespace

void tabulate_from_int_array(const PackedFiringDomain& packed, FiringDomain& out) {
  const std::size_t n = packed.enabled.size();
  const std::size_t e = packed.codes.size();
  if (packed.bounds.size() != 2 * n + e) {
    throw InternalError("packed firing domain with mismatched bounds, please report it");
  }
  const auto lower = packed.bounds.subspan(0, n);
  const auto upper = packed.bounds.subspan(n, n);
  out.enabled.assign(packed.enabled.begin(), packed.enabled.end());
  out.lower.assign(lower.begin(), lower.end());
  out.upper.assign(upper.begin(), upper.end());
  // Old contents of a reused buffer do not matter, because the loops below write every entry.
  out.table.resize(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool unbounded_row = is_plus_infinity(upper[i]);
    for (std::size_t j = 0; j < n; ++j) {
      TimeBound entry = closed_zero;
      // With upper[i] = 7 and lower[j] = 2 the default is 5. Infinity needs its own case, since
      // the subtraction would treat it as the plain number 1073741823.
      if (j != i) entry = unbounded_row ? plus_infinity : sub_time_bounds(lower[j], upper[i]);
      out.table[i * n + j] = entry;
    }
  }
  // Written from the last code to the first, so the earliest of two codes
  // naming one entry is the one that stays.
  for (std::size_t k = e; k-- > 0;) {
    const std::int32_t code = packed.codes[k];
    // Codes are i * n + j, so with n = 3 code 5 is entry (1, 2) and 9 is refused.
    if (code < 0 || static_cast<std::size_t>(code) >= n * n) {
      throw InternalError("packed firing domain with a code outside its table, please report it");
    }
    out.table[static_cast<std::size_t>(code)] = packed.bounds[2 * n + k];
  }
}

FiringDomain tabulate_from_int_array(const PackedFiringDomain& packed) {
  FiringDomain domain;
  tabulate_from_int_array(packed, domain);
  return domain;
}

FiringDomain& scan_transition_bounds(FiringDomain& domain) {
  const std::size_t n = domain.size();
  auto& lower = domain.lower;
  auto& upper = domain.upper;
  for (std::size_t i = n; i-- > 0;) {
    const TimeBound lower_i = lower[i];
    const TimeBound upper_i = upper[i];
    const bool upper_i_finite = is_finite_bound(upper_i);
    for (std::size_t j = n; j-- > 0;) {
      if (is_finite_bound(domain.at(i, j))) {
        // From theta_i - theta_j <= 1 and theta_i >= 4 follows theta_j >= 3.
        raise_lower(lower[j], sub_time_bounds(domain.at(i, j), lower_i));
      }
      if (upper_i_finite && is_finite_bound(domain.at(j, i))) {
        // From theta_j - theta_i <= 2 and theta_i <= 5 follows theta_j <= 7.
        lower_upper(upper[j], add_time_bounds(domain.at(j, i), upper_i));
      }
      // Read again here so that row j profits from an upper bound tightened just above.
      const TimeBound upper_j = upper[j];
      if (is_finite_bound(upper_j)) {
        for (std::size_t k = n; k-- > 0;) {
          lower_upper(domain.at(j, k), sub_time_bounds(lower[k], upper_j));
        }
      }
      const TimeBound through_i = domain.at(j, i);
      if (is_finite_bound(through_i)) {
        for (std::size_t k = n; k-- > 0;) {
          const TimeBound from_i = domain.at(i, k);
          if (is_finite_bound(from_i)) {
            // Bounds j to k by the path through i: 2 and 3 give 5. Both finite tests are needed
            // because add_time_bounds would add infinity as a number.
            lower_upper(domain.at(j, k), add_time_bounds(from_i, through_i));
          }
        }
      }
    }
  }
  return domain;
}

}  // namespace vesk
