#include "explore/marking/place_invariant.hpp"

// The weights are y = 1 + z with z >= 0 and y . effect(t) = 0 for every
// transition that changes the marking: a linear program, solved by the
// simplex method (its first phase, which finds a feasible point) in floating
// point. The point found is then made exact: each weight is read back as a
// fraction of small denominator, all are scaled to integers by a common
// multiple, and those integers are checked on the net's integer effects. Any
// step that fails answers false, which is always safe: only a checked
// answer of true is ever given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace vesk::marking {

namespace {

constexpr double eps = 1e-9;
// About 16 MB of tableau, and some tens of milliseconds of pivoting: the
// search is a shortcut, never worth more.
constexpr std::uint64_t tableau_limit = std::uint64_t{1} << 21;
constexpr std::uint64_t work_limit = 50000000;

// The smallest denominator q <= limit with |v - k/q| tiny, or 0.
std::int64_t denominator_of(double v, std::int64_t limit) {
  double x = v;
  // The last two convergents h0/k0 and h1/k1.
  std::int64_t h0 = 1;
  std::int64_t h1 = 0;
  std::int64_t k0 = 0;
  std::int64_t k1 = 1;
  for (int i = 0; i < 40; ++i) {
    const double a = std::floor(x);
    const auto ai = static_cast<std::int64_t>(a);
    if (a > 1e12) return 0;
    const std::int64_t h2 = ai * h0 + h1;
    const std::int64_t k2 = ai * k0 + k1;
    if (k2 > limit) return 0;
    h1 = h0;
    h0 = h2;
    k1 = k0;
    k0 = k2;
    const double close = 1e-9 * std::max(1.0, std::fabs(v));
    if (std::fabs(v - static_cast<double>(h0) / static_cast<double>(k0)) < close) return k0;
    const double f = x - a;
    if (f < 1e-12) return k0;
    x = 1.0 / f;
  }
  return 0;
}

}  // namespace

InvariantSearchCost positive_invariant_search_cost(const ExplorationNet& net) {
  std::uint64_t m = 0;
  for (std::uint32_t t = 0; t < net.transition_count(); ++t) m += !net.effect(t).empty();
  // One pass over the table per pivot, and about one pivot per row.
  const std::uint64_t table = (m + 1) * (net.place_count() + m + 1);
  if (table > tableau_limit) return {0, 0};  // refused at once
  return {std::min(work_limit, table * (m + 1)), table * sizeof(double)};
}

bool has_positive_place_invariant(const ExplorationNet& net) {
  const std::size_t places = net.place_count();
  const std::size_t n = net.transition_count();
  // One row per transition that changes the marking.
  std::vector<std::uint32_t> rows_of;
  for (std::uint32_t t = 0; t < n; ++t) {
    if (!net.effect(t).empty()) rows_of.push_back(t);
  }
  const std::size_t m = rows_of.size();
  const std::size_t cols = places + m + 1;  // z, artificials, right-hand side
  if (m == 0) return true;
  if (static_cast<std::uint64_t>(m + 1) * cols > tableau_limit) return false;
  std::uint64_t work = 0;
  std::vector<double> tab((m + 1) * cols, 0.0);
  auto at = [&](std::size_t r, std::size_t c) -> double& { return tab[r * cols + c]; };
  std::vector<std::size_t> basis(m);
  for (std::size_t r = 0; r < m; ++r) {
    double b = 0;
    for (const MarkingCell& c : net.effect(rows_of[r])) {
      at(r, static_cast<std::size_t>(c.place)) = c.count;
      b -= c.count;
    }
    at(r, cols - 1) = b;
    if (b < 0) {
      for (std::size_t c = 0; c < places; ++c) at(r, c) = -at(r, c);
      at(r, cols - 1) = -b;
    }
    at(r, places + r) = 1.0;
    basis[r] = places + r;
  }
  // Objective row: the sum of the artificials, written in the non-basic ones.
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t c = 0; c < places; ++c) at(m, c) -= at(r, c);
    at(m, cols - 1) -= at(r, cols - 1);
  }
  work += (m + 1) * cols;
  for (;;) {
    // Bland's rule: the first column that lowers the objective.
    std::size_t enter = cols;
    for (std::size_t c = 0; c + 1 < cols; ++c) {
      if (at(m, c) < -eps) {
        enter = c;
        break;
      }
    }
    if (enter == cols) break;
    std::size_t leave = m;
    double best = 0;
    for (std::size_t r = 0; r < m; ++r) {
      const double a = at(r, enter);
      if (a <= eps) continue;
      const double ratio = at(r, cols - 1) / a;
      if (leave == m || ratio < best - eps || (ratio <= best + eps && basis[r] < basis[leave])) {
        leave = r;
        best = ratio;
      }
    }
    if (leave == m) return false;  // unbounded: cannot happen in phase one
    work += (m + 1) * cols;
    if (work > work_limit) return false;
    const double p = at(leave, enter);
    for (std::size_t c = 0; c < cols; ++c) at(leave, c) /= p;
    for (std::size_t r = 0; r <= m; ++r) {
      if (r == leave) continue;
      const double f = at(r, enter);
      if (f == 0) continue;
      double* row = &tab[r * cols];
      const double* prow = &tab[leave * cols];
      for (std::size_t c = 0; c < cols; ++c) row[c] -= f * prow[c];
    }
    basis[leave] = enter;
  }
  if (-at(m, cols - 1) > 1e-7) return false;  // no positive invariant
  std::vector<double> y(places, 1.0);
  for (std::size_t r = 0; r < m; ++r) {
    if (basis[r] < places) y[basis[r]] += std::max(0.0, at(r, cols - 1));
  }
  // Exact weights: a common denominator, then integers checked exactly.
  std::int64_t scale = 1;
  for (std::size_t p = 0; p < places; ++p) {
    const std::int64_t q = denominator_of(y[p], 100000);
    if (q == 0) return false;
    scale = std::lcm(scale, q);
    if (scale > (std::int64_t{1} << 30)) return false;
  }
  std::vector<std::int64_t> w(places);
  for (std::size_t p = 0; p < places; ++p) {
    w[p] = std::llround(y[p] * static_cast<double>(scale));
    if (w[p] < 1) return false;
  }
  for (std::uint32_t t = 0; t < n; ++t) {
    __int128 sum = 0;
    for (const MarkingCell& c : net.effect(t))
      sum += static_cast<__int128>(w[static_cast<std::size_t>(c.place)]) * c.count;
    if (sum != 0) return false;
  }
  return true;
}

}  // namespace vesk::marking
