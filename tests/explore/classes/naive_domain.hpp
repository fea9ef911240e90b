#pragma once
// A naive reference for integer-form firing domains: a difference-bound
// matrix over n + 1 nodes (node 0 a zero clock, node i + 1 the variable of
// row i), entry [a][b] bounding x_a - x_b, closed by a plain all-pairs
// shortest-path pass.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "explore/classes/firing_domain.hpp"

namespace vesk::classes::naive {

inline constexpr std::int64_t inf = std::int64_t{1} << 40;

struct Dbm {
  std::size_t n = 0;  // variables; the matrix has n + 1 nodes
  std::vector<std::int64_t> d;

  explicit Dbm(std::size_t variables = 0) : n(variables), d((n + 1) * (n + 1), inf) {
    for (std::size_t a = 0; a <= n; ++a) at(a, a) = 0;
  }
  std::int64_t& at(std::size_t a, std::size_t b) { return d[a * (n + 1) + b]; }
  std::int64_t at(std::size_t a, std::size_t b) const { return d[a * (n + 1) + b]; }
  void constrain(std::size_t a, std::size_t b, std::int64_t c) { at(a, b) = std::min(at(a, b), c); }

  // Closes the matrix; false when it is empty (a negative cycle).
  bool close() {
    const std::size_t m = n + 1;
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t a = 0; a < m; ++a) {
        if (at(a, k) >= inf) continue;
        for (std::size_t b = 0; b < m; ++b) {
          if (at(k, b) >= inf) continue;
          at(a, b) = std::min(at(a, b), at(a, k) + at(k, b));
        }
      }
    }
    for (std::size_t a = 0; a < m; ++a) {
      if (at(a, a) < 0) return false;
    }
    return true;
  }
  friend bool operator==(const Dbm&, const Dbm&) = default;
};

inline BoundWord word_of(std::int64_t v) { return v >= inf ? integer_infinity : static_cast<BoundWord>(v); }
inline std::int64_t value_of(BoundWord w) { return w == integer_infinity ? inf : w; }

// The working form of a closed matrix (its infinite-upper rows must be
// infinite off the diagonal, as the generator below makes them).
inline void to_domain(const Dbm& m, std::span<const TransitionIndex> transitions, FiringDomain& out) {
  out.reshape(m.n);
  out.transitions = transitions;
  for (std::size_t i = 0; i < m.n; ++i) {
    out.lower[i] = word_of(-m.at(0, i + 1));
    out.upper[i] = word_of(m.at(i + 1, 0));
    for (std::size_t j = 0; j < m.n; ++j) out.at(i, j) = i == j ? 0 : word_of(m.at(i + 1, j + 1));
  }
}

inline Dbm from_domain(const FiringDomain& d) {
  Dbm m(d.n);
  for (std::size_t i = 0; i < d.n; ++i) {
    m.at(0, i + 1) = -std::int64_t{d.lower[i]};
    m.at(i + 1, 0) = value_of(d.upper[i]);
    for (std::size_t j = 0; j < d.n; ++j) {
      if (i != j) m.at(i + 1, j + 1) = value_of(d.at(i, j));
    }
  }
  return m;
}

// A random non-empty closed domain of n variables with lower bounds of 0 or
// more; a variable without upper bound gets no difference constraint of its
// own, so its row stays infinite through the closure.
inline Dbm random_closed(std::mt19937& rng, std::size_t n) {
  std::uniform_int_distribution<int> small(0, 6);
  std::uniform_int_distribution<int> offset(-3, 6);
  for (;;) {
    Dbm m(n);
    std::vector<bool> bounded(n);
    for (std::size_t i = 0; i < n; ++i) {
      const int lo = small(rng);
      bounded[i] = small(rng) != 0;
      m.constrain(0, i + 1, -lo);
      if (bounded[i]) m.constrain(i + 1, 0, lo + small(rng));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!bounded[i]) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (i != j && small(rng) < 2) m.constrain(i + 1, j + 1, offset(rng));
      }
    }
    if (m.close()) return m;
  }
}

// m with a few more random constraints, closed; m itself when they empty it.
inline Dbm tightened(std::mt19937& rng, const Dbm& m) {
  std::uniform_int_distribution<std::size_t> node(0, m.n);
  std::uniform_int_distribution<int> slack(0, 3);
  Dbm t = m;
  for (int k = 0; k < 2; ++k) {
    const std::size_t a = node(rng);
    const std::size_t b = node(rng);
    if (a == b || t.at(a, b) >= inf) continue;
    t.constrain(a, b, t.at(a, b) - slack(rng));
  }
  return t.close() ? t : m;
}

}  // namespace vesk::classes::naive

// ---------------------------------------------------------------------------
// The same reference with strict bounds, for the time-bound form: an entry
// is 2v + 1 for "<= v" and 2v for "< v", so that the order of entries is the
// order of constraints and a sum is strict when either term is.
namespace vesk::classes::naive {

inline constexpr std::int64_t strict_inf = std::int64_t{1} << 42;

constexpr std::int64_t weak(std::int64_t v) { return 2 * v + 1; }
constexpr std::int64_t strict(std::int64_t v) { return 2 * v; }
constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
  if (a >= strict_inf || b >= strict_inf) return strict_inf;
  return ((a & ~std::int64_t{1}) + (b & ~std::int64_t{1})) | (a & b & 1);
}
// An upper bound as a time-bound word, and back.
inline BoundWord upper_word(std::int64_t e) {
  return e >= strict_inf ? static_cast<BoundWord>(plus_infinity)
                         : static_cast<BoundWord>(make_bound(e >> 1, (e & 1) == 0));
}
inline BoundWord lower_word(std::int64_t e) {  // e bounds 0 - x
  return static_cast<BoundWord>(make_bound(-(e >> 1), (e & 1) == 0));
}
inline std::int64_t upper_entry(BoundWord w) {
  const auto b = static_cast<TimeBound>(w);
  if (is_plus_infinity(b)) return strict_inf;
  return bound_is_open(b) ? strict(bound_value(b)) : weak(bound_value(b));
}
inline std::int64_t lower_entry(BoundWord w) {
  const auto b = static_cast<TimeBound>(w);
  return bound_is_open(b) ? strict(-bound_value(b)) : weak(-bound_value(b));
}

struct StrictDbm {
  std::size_t n = 0;
  std::vector<std::int64_t> d;

  explicit StrictDbm(std::size_t variables = 0) : n(variables), d((n + 1) * (n + 1), strict_inf) {
    for (std::size_t a = 0; a <= n; ++a) at(a, a) = weak(0);
  }
  std::int64_t& at(std::size_t a, std::size_t b) { return d[a * (n + 1) + b]; }
  std::int64_t at(std::size_t a, std::size_t b) const { return d[a * (n + 1) + b]; }
  void constrain(std::size_t a, std::size_t b, std::int64_t e) { at(a, b) = std::min(at(a, b), e); }

  bool close() {
    const std::size_t m = n + 1;
    for (std::size_t k = 0; k < m; ++k) {
      for (std::size_t a = 0; a < m; ++a) {
        for (std::size_t b = 0; b < m; ++b) at(a, b) = std::min(at(a, b), add(at(a, k), at(k, b)));
      }
    }
    for (std::size_t a = 0; a < m; ++a) {
      if (at(a, a) < weak(0)) return false;
    }
    return true;
  }
};

inline void to_domain(const StrictDbm& m, std::span<const TransitionIndex> transitions, FiringDomain& out) {
  out.reshape(m.n);
  out.transitions = transitions;
  for (std::size_t i = 0; i < m.n; ++i) {
    out.lower[i] = lower_word(m.at(0, i + 1));
    out.upper[i] = upper_word(m.at(i + 1, 0));
    for (std::size_t j = 0; j < m.n; ++j) {
      out.at(i, j) = i == j ? TimeBounds::zero : upper_word(m.at(i + 1, j + 1));
    }
  }
}

// A random non-empty closed strict domain of n variables with lower bounds of
// 0 or more, unbounded variables without difference constraints of their own.
inline StrictDbm random_strict(std::mt19937& rng, std::size_t n) {
  std::uniform_int_distribution<int> small(0, 6);
  std::uniform_int_distribution<int> offset(-3, 6);
  std::bernoulli_distribution open(0.4);
  const auto entry = [&](std::int64_t v) { return open(rng) ? strict(v) : weak(v); };
  for (;;) {
    StrictDbm m(n);
    std::vector<bool> bounded(n);
    for (std::size_t i = 0; i < n; ++i) {
      const int lo = small(rng);
      bounded[i] = small(rng) != 0;
      m.constrain(0, i + 1, entry(-lo));
      if (bounded[i]) m.constrain(i + 1, 0, entry(lo + small(rng)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!bounded[i]) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (i != j && small(rng) < 2) m.constrain(i + 1, j + 1, entry(offset(rng)));
      }
    }
    if (m.close()) return m;
  }
}

}  // namespace vesk::classes::naive
