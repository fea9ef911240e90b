// The polyhedra library of the stopwatch class constructions, on the Parma
// Polyhedra Library. Built three times: POLKA_BITS 32 and 64 keep the
// canonical coefficients of every polyhedron in integers of that width and
// refuse a polyhedron whose coefficients do not fit; POLKA_BITS 0 keeps them
// exact.
//
// Every polyhedron carries a canonical key computed once, when it is made:
// the minimised constraints of PPL are not canonical for polyhedra of lower
// dimension (an equality can be written many ways and the inequalities take
// any multiple of it), so the key holds the equalities in integer reduced row
// echelon form and the inequalities reduced modulo them, each row primitive,
// the inequalities sorted. Two polyhedra of one dimension have equal keys
// exactly when they are equal; the key's hash decides most comparisons.
//
// A net without open bounds, whose run asks for no strict constraints, gets
// closed polyhedra, which spare PPL the extra dimension that strictness
// costs; a clock-space successor that needs a strict constraint (a
// transition with priority kept below its lower bound) turns its polyhedron
// into one that keeps strictness. Keys do not depend on the kind.
//
// On such a net without a grid, a firing-time polyhedron is first kept as
// difference bounds in machine integers, in every build: its successor by a
// firing in which no transition stands still is one again, computed in
// O(n^2) with no conversion, and its key is built from the bounds word for
// word as the constraints would give it. A firing with a transition
// standing still takes PPL's way, and its result goes back to difference
// bounds when its key shows it is one. PPL's form is made only when a rule,
// an inclusion test or the printer needs it.
#include "polka.h"

#include <dlfcn.h>
#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <ppl.hh>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#ifndef POLKA_BITS
#define POLKA_BITS 0
#endif

namespace PPL = Parma_Polyhedra_Library;
using Closed = PPL::C_Polyhedron;
using Open = PPL::NNC_Polyhedron;

namespace {

#if POLKA_BITS == 32
using Coef = std::int32_t;
constexpr const char* library_name = "libpolkai";
#elif POLKA_BITS == 64
using Coef = std::int64_t;
constexpr const char* library_name = "libpolkal";
#else
using Coef = mpz_class;
constexpr const char* library_name = "libpolkag";
#endif

using Row = std::vector<mpz_class>;  // coefficients of the variables, then the constant

[[noreturn]] void fail(const std::string& what) {
  const std::string message = std::string(library_name) + ": " + what;
  using Hook = void (*)(const char*);
  if (const auto hook = reinterpret_cast<Hook>(::dlsym(RTLD_DEFAULT, "vesk_polka_failure")))
    hook(message.c_str());
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// A list [n, t1, ..., tn] as a view.
struct List {
  const std::int32_t* words;
  std::int32_t size() const { return words == nullptr || words[0] < 0 ? 0 : words[0]; }
  std::int32_t operator[](std::int32_t i) const { return words[i + 1]; }
  bool contains(std::int32_t t) const {
    for (std::int32_t i = 0; i < size(); ++i)
      if ((*this)[i] == t) return true;
    return false;
  }
};

struct Bound {
  bool present = false;
  bool open = false;
  mpz_class value;
};

Bound decode(std::int32_t code) {
  Bound b;
  if (code == 0) return b;
  b.present = true;
  b.open = code < 0;
  const std::int64_t v =
      code < 0 ? -static_cast<std::int64_t>(code) - 1 : static_cast<std::int64_t>(code) - 1;
  b.value = static_cast<long>(v);
  return b;
}

struct NetTables {
  bool strict = false;  // strict constraints may occur: every polyhedron keeps strictness
  std::vector<Bound> lower;
  std::vector<Bound> upper;
  std::int32_t grid_numerator = 0;
  std::int32_t grid_denominator = 0;
  std::vector<std::string> names;
};

NetTables& net() {
  static NetTables tables;
  return tables;
}

const Bound& lower_of(std::int32_t t) {
  if (t < 0 || static_cast<std::size_t>(t) >= net().lower.size()) fail("transition out of range");
  return net().lower[static_cast<std::size_t>(t)];
}
const Bound& upper_of(std::int32_t t) {
  if (t < 0 || static_cast<std::size_t>(t) >= net().upper.size()) fail("transition out of range");
  return net().upper[static_cast<std::size_t>(t)];
}

// ---- canonical keys ----------------------------------------------------------

void make_primitive(Row& row) {
  mpz_class g = 0;
  for (const mpz_class& a : row) g = gcd(g, a);
  if (g > 1)
    for (mpz_class& a : row) a /= g;
}

// row := row * (p / g) - pivot_row * (a / g), which clears column c (p > 0).
void eliminate(Row& row, const Row& pivot_row, std::size_t c) {
  const mpz_class p = pivot_row[c];
  const mpz_class a = row[c];
  const mpz_class g = gcd(p, a);
  const mpz_class rp = p / g;
  const mpz_class ra = a / g;
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = row[i] * rp - pivot_row[i] * ra;
  make_primitive(row);
}

struct Key {
  bool empty = false;
  std::vector<Coef> words;  // dimension, equalities, inequalities, rows
  std::uint64_t hash = 0;
};

Coef narrow(const mpz_class& z) {
#if POLKA_BITS == 32
  if (!mpz_fits_sint_p(z.get_mpz_t())) fail("coefficient out of range, consider -pk 3");
  return static_cast<Coef>(mpz_get_si(z.get_mpz_t()));
#elif POLKA_BITS == 64
  if (!mpz_fits_slong_p(z.get_mpz_t())) fail("coefficient out of range, consider -pk 3");
  return static_cast<Coef>(mpz_get_si(z.get_mpz_t()));
#else
  return z;
#endif
}

std::uint64_t word_hash(const Coef& c) {
#if POLKA_BITS == 0
  std::uint64_t h = static_cast<std::uint64_t>(mpz_sgn(c.get_mpz_t()) + 1);
  const std::size_t limbs = mpz_size(c.get_mpz_t());
  for (std::size_t i = 0; i < limbs; ++i) h = h * 0x100000001b3ull ^ mpz_getlimbn(c.get_mpz_t(), i);
  return h;
#else
  return static_cast<std::uint64_t>(c);
#endif
}

struct Canonical {
  std::vector<Row> equalities;  // reduced row echelon form
  std::vector<std::size_t> pivots;
  std::vector<std::pair<bool, Row>> inequalities;  // (strict, row), sorted
};

bool row_less(const std::pair<bool, Row>& a, const std::pair<bool, Row>& b) {
  if (a.first != b.first) return a.first < b.first;
  return a.second < b.second;
}

// False for the empty polyhedron.
bool canonical_form(const PPL::Polyhedron& ph, Canonical& out) {
  if (ph.is_empty()) return false;
  const std::size_t n = ph.space_dimension();
  out = Canonical{};
  const PPL::Constraint_System& cs = ph.minimized_constraints();
  for (PPL::Constraint_System::const_iterator it = cs.begin(); it != cs.end(); ++it) {
    const PPL::Constraint& c = *it;
    Row row(n + 1);
    bool trivial = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (i < c.space_dimension()) row[i] = mpz_class(c.coefficient(PPL::Variable(i)));
      if (row[i] != 0) trivial = false;
    }
    row[n] = mpz_class(c.inhomogeneous_term());
    if (trivial) continue;  // 1 >= 0, 1 > 0: nothing
    if (c.is_equality()) {
      out.equalities.push_back(std::move(row));
    } else {
      out.inequalities.emplace_back(c.is_strict_inequality(), std::move(row));
    }
  }
  // Integer reduced row echelon form of the equalities.
  std::vector<Row>& eq = out.equalities;
  std::size_t top = 0;
  for (std::size_t c = 0; c < n && top < eq.size(); ++c) {
    std::size_t r = top;
    while (r < eq.size() && eq[r][c] == 0) ++r;
    if (r == eq.size()) continue;
    std::swap(eq[top], eq[r]);
    if (eq[top][c] < 0)
      for (mpz_class& a : eq[top]) a = -a;
    make_primitive(eq[top]);
    for (std::size_t j = 0; j < eq.size(); ++j)
      if (j != top && eq[j][c] != 0) eliminate(eq[j], eq[top], c);
    out.pivots.push_back(c);
    ++top;
  }
  eq.resize(top);
  for (auto& [strict, row] : out.inequalities) {
    for (std::size_t e = 0; e < eq.size(); ++e)
      if (row[out.pivots[e]] != 0) eliminate(row, eq[e], out.pivots[e]);
    make_primitive(row);
  }
  std::sort(out.inequalities.begin(), out.inequalities.end(), row_less);
  return true;
}

void hash_key(Key& k) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const Coef& w : k.words) h = (h ^ word_hash(w)) * 0x100000001b3ull;
  k.hash = h ^ (h >> 29);
}

#if POLKA_BITS != 0
// The same canonical form in machine integers, for the builds whose keys
// are machine integers: most polyhedra never need more, and the exact path
// decides (and reports what does not fit) when an intermediate value leaves
// the range. Values stay within 2^62, so that gcds and negations cannot
// overflow and products fit in 128 bits.
using Small = std::int64_t;
constexpr Small small_limit = Small{1} << 62;

bool small_of(const mpz_class& z, Small& out) {
  if (!mpz_fits_slong_p(z.get_mpz_t())) return false;
  const long v = mpz_get_si(z.get_mpz_t());
  if (v > small_limit || v < -small_limit) return false;
  out = v;
  return true;
}

void small_primitive(Small* row, std::size_t m) {
  Small g = 0;
  for (std::size_t i = 0; i < m; ++i) g = std::gcd(g, row[i]);
  if (g > 1)
    for (std::size_t i = 0; i < m; ++i) row[i] /= g;
}

// row := row * (p / g) - pivot_row * (a / g), which clears column c (p > 0).
bool small_eliminate(Small* row, const Small* pivot_row, std::size_t m, std::size_t c) {
  const Small g = std::gcd(pivot_row[c], row[c]);
  const Small rp = pivot_row[c] / g;
  const Small ra = row[c] / g;
  for (std::size_t i = 0; i < m; ++i) {
    const __int128 v = static_cast<__int128>(row[i]) * rp - static_cast<__int128>(pivot_row[i]) * ra;
    if (v > small_limit || v < -small_limit) return false;
    row[i] = static_cast<Small>(v);
  }
  small_primitive(row, m);
  return true;
}

// False when a value leaves the range (ph is not empty).
bool small_key(const PPL::Polyhedron& ph, Key& k) {
  const std::size_t n = ph.space_dimension();
  const std::size_t m = n + 1;
  std::vector<Small> eq;  // rows of m values
  std::vector<Small> in;
  std::vector<char> strict;
  std::vector<Small> row(m);
  const PPL::Constraint_System& cs = ph.minimized_constraints();
  for (PPL::Constraint_System::const_iterator it = cs.begin(); it != cs.end(); ++it) {
    const PPL::Constraint& c = *it;
    bool trivial = true;
    for (std::size_t i = 0; i < n; ++i) {
      row[i] = 0;
      if (i < c.space_dimension() && !small_of(c.coefficient(PPL::Variable(i)), row[i])) return false;
      if (row[i] != 0) trivial = false;
    }
    if (!small_of(c.inhomogeneous_term(), row[n])) return false;
    if (trivial) continue;
    if (c.is_equality()) {
      eq.insert(eq.end(), row.begin(), row.end());
    } else {
      in.insert(in.end(), row.begin(), row.end());
      strict.push_back(c.is_strict_inequality() ? 1 : 0);
    }
  }
  // Integer reduced row echelon form of the equalities.
  const std::size_t rows = eq.size() / m;
  std::vector<std::size_t> pivots;
  std::size_t top = 0;
  for (std::size_t c = 0; c < n && top < rows; ++c) {
    std::size_t r = top;
    while (r < rows && eq[r * m + c] == 0) ++r;
    if (r == rows) continue;
    if (r != top)
      std::swap_ranges(eq.begin() + static_cast<std::ptrdiff_t>(top * m),
                       eq.begin() + static_cast<std::ptrdiff_t>((top + 1) * m),
                       eq.begin() + static_cast<std::ptrdiff_t>(r * m));
    Small* pivot_row = eq.data() + top * m;
    if (pivot_row[c] < 0)
      for (std::size_t i = 0; i < m; ++i) pivot_row[i] = -pivot_row[i];
    small_primitive(pivot_row, m);
    for (std::size_t j = 0; j < rows; ++j)
      if (j != top && eq[j * m + c] != 0 && !small_eliminate(eq.data() + j * m, pivot_row, m, c))
        return false;
    pivots.push_back(c);
    ++top;
  }
  const std::size_t count = strict.size();
  for (std::size_t r = 0; r < count; ++r) {
    Small* x = in.data() + r * m;
    for (std::size_t e = 0; e < top; ++e)
      if (x[pivots[e]] != 0 && !small_eliminate(x, eq.data() + e * m, m, pivots[e])) return false;
    small_primitive(x, m);
  }
  std::vector<std::size_t> order(count);
  for (std::size_t r = 0; r < count; ++r) order[r] = r;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (strict[a] != strict[b]) return strict[a] < strict[b];
    return std::lexicographical_compare(in.begin() + static_cast<std::ptrdiff_t>(a * m),
                                        in.begin() + static_cast<std::ptrdiff_t>((a + 1) * m),
                                        in.begin() + static_cast<std::ptrdiff_t>(b * m),
                                        in.begin() + static_cast<std::ptrdiff_t>((b + 1) * m));
  });
  const auto fits = [](Small v) {
    return v >= std::numeric_limits<Coef>::min() && v <= std::numeric_limits<Coef>::max();
  };
  k.words.clear();
  k.words.reserve(3 + (top + count) * (m + 1));
  for (const std::size_t v : {n, top, count}) {
    if (!fits(static_cast<Small>(v))) return false;
    k.words.push_back(static_cast<Coef>(v));
  }
  for (std::size_t i = 0; i < top * m; ++i) {
    if (!fits(eq[i])) return false;
    k.words.push_back(static_cast<Coef>(eq[i]));
  }
  for (const std::size_t r : order) {
    k.words.push_back(Coef(strict[r]));
    for (std::size_t i = 0; i < m; ++i) {
      const Small v = in[r * m + i];
      if (!fits(v)) return false;
      k.words.push_back(static_cast<Coef>(v));
    }
  }
  hash_key(k);
  return true;
}
#endif

Key key_of(const PPL::Polyhedron& ph) {
  Key k;
  Canonical c;
  const std::size_t n = ph.space_dimension();
#if POLKA_BITS != 0
  if (!ph.is_empty() && small_key(ph, k)) return k;
  k = Key{};
#endif
  if (!canonical_form(ph, c)) {
    k.empty = true;
    k.words.push_back(narrow(mpz_class(static_cast<unsigned long>(n))));
    k.hash = 0x9e3779b97f4a7c15ull;
    return k;
  }
  k.words.reserve(3 + (c.equalities.size() + c.inequalities.size()) * (n + 2));
  k.words.push_back(narrow(mpz_class(static_cast<unsigned long>(n))));
  k.words.push_back(narrow(mpz_class(static_cast<unsigned long>(c.equalities.size()))));
  k.words.push_back(narrow(mpz_class(static_cast<unsigned long>(c.inequalities.size()))));
  for (const Row& row : c.equalities)
    for (const mpz_class& a : row) k.words.push_back(narrow(a));
  for (const auto& [strict, row] : c.inequalities) {
    k.words.push_back(Coef(strict ? 1 : 0));
    for (const mpz_class& a : row) k.words.push_back(narrow(a));
  }
  hash_key(k);
  return k;
}

}  // namespace

// A polyhedron of difference bounds, x_a - x_b <= d(a, b), over the nodes
// 0 (the constant 0) and 1..n (variable i - 1), closed by shortest paths.
// The firing-time rule keeps such a polyhedron one while no transition
// stands still, in machine integers: bounds stay sums of two interval
// bounds, far inside the range checked below.
namespace {
constexpr std::int64_t dbm_infinity = std::numeric_limits<std::int64_t>::max() / 4;
constexpr std::int64_t dbm_range = std::int64_t{1} << 40;
}  // namespace

struct DifferenceBounds {
  std::uint32_t nodes = 0;  // variables + 1
  std::vector<std::int64_t> d;
  std::int64_t at(std::uint32_t a, std::uint32_t b) const { return d[a * nodes + b]; }
  std::int64_t& at(std::uint32_t a, std::uint32_t b) { return d[a * nodes + b]; }
};

namespace {
// PPL's form of difference bounds, when a rule or a printer needs it.
Closed closed_of(const DifferenceBounds& b) {
  const std::uint32_t m = b.nodes;
  Closed ph(m - 1, PPL::UNIVERSE);
  for (std::uint32_t a = 0; a < m; ++a) {
    for (std::uint32_t c = 0; c < m; ++c) {
      const std::int64_t v = b.at(a, c);
      if (a == c || v >= dbm_infinity) continue;
      PPL::Linear_Expression e;
      if (a != 0) e += PPL::Variable(a - 1);
      if (c != 0) e -= PPL::Variable(c - 1);
      ph.add_constraint(e <= mpz_class(static_cast<long>(v)));
    }
  }
  return ph;
}
}  // namespace

struct polka_poly {
  // Absent while the polyhedron is kept as difference bounds only.
  mutable std::optional<std::variant<Closed, Open>> built;
  std::optional<DifferenceBounds> bounds;
  Key key;

  const std::variant<Closed, Open>& shape() const {
    if (!built) built.emplace(closed_of(*bounds));
    return *built;
  }
  const PPL::Polyhedron& ph() const {
    return std::visit([](const auto& x) -> const PPL::Polyhedron& { return x; }, shape());
  }
  PPL::dimension_type dimension() const { return bounds ? bounds->nodes - 1 : ph().space_dimension(); }
};

namespace {

// The polyhedron moves into the handle by a swap: PPL's polyhedra have no
// move constructor, and a copy costs as much as a small rule.
template <class PH>
POLKA_poly make(PH& ph) {
  auto* p = new polka_poly{std::variant<Closed, Open>(std::in_place_type<PH>, 0, PPL::EMPTY), {}, {}};
  std::get<PH>(*p->built).m_swap(ph);
  p->key = key_of(p->ph());
  return p;
}

PPL::Variable var(std::int32_t i) { return PPL::Variable(static_cast<PPL::dimension_type>(i)); }

// x >= a (x > a when open).
void add_lower(PPL::Polyhedron& ph, const PPL::Linear_Expression& x, const Bound& b) {
  if (!b.present) return;
  if (b.open) {
    ph.add_constraint(x > b.value);
  } else {
    ph.add_constraint(x >= b.value);
  }
}
void add_upper(PPL::Polyhedron& ph, const PPL::Linear_Expression& x, const Bound& b) {
  if (!b.present) return;
  if (b.open) {
    ph.add_constraint(x < b.value);
  } else {
    ph.add_constraint(x <= b.value);
  }
}

// The grid approximation: the polyhedron is replaced by the smallest
// bounded-difference shape that contains it, every bound moved outward to a
// multiple of the grid step n/d.
template <class PH>
void approximate(PH& ph) {
  const NetTables& t = net();
  if (t.grid_numerator <= 0 || ph.is_empty()) return;
  const mpq_class step(t.grid_numerator, t.grid_denominator > 0 ? t.grid_denominator : 1);
  const PPL::BD_Shape<mpq_class> shape(ph, PPL::POLYNOMIAL_COMPLEXITY);
  PH out(ph.space_dimension(), PPL::UNIVERSE);
  const PPL::Constraint_System cs = shape.minimized_constraints();
  for (PPL::Constraint_System::const_iterator it = cs.begin(); it != cs.end(); ++it) {
    const PPL::Constraint& c = *it;
    // c: sum a_i x_i + b (>= or =) 0 with at most two variables.
    PPL::Linear_Expression e;
    mpz_class scale = 0;
    for (PPL::dimension_type i = 0; i < c.space_dimension(); ++i) {
      const mpz_class a(c.coefficient(PPL::Variable(i)));
      if (a == 0) continue;
      scale = abs(a);
      e += (a > 0 ? 1 : -1) * PPL::Variable(i);
    }
    if (scale == 0) continue;
    // e >= value (e = value for an equality), in grid steps q.
    const mpq_class value(-mpz_class(c.inhomogeneous_term()), scale);
    const mpq_class q = value / step;
    if (c.is_equality() && q.get_den() == 1) {
      out.add_constraint(mpz_class(value.get_den()) * e == mpz_class(value.get_num()));
      continue;
    }
    mpz_class down;
    mpz_fdiv_q(down.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    const mpq_class low = mpq_class(down) * step;
    out.add_constraint(mpz_class(low.get_den()) * e >= mpz_class(low.get_num()));
    if (c.is_equality()) {
      mpz_class up;
      mpz_cdiv_q(up.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
      const mpq_class high = mpq_class(up) * step;
      out.add_constraint(mpz_class(high.get_den()) * e <= mpz_class(high.get_num()));
    }
  }
  ph.m_swap(out);
}

// What both rules share once the firing constraints are in: the variables
// of the transitions leaving the class are dropped, those of the newly
// enabled ones added (constrained by `fresh`), and the result put in the
// order of the successor's transitions (the merge of n and e less r).
template <class PH, class Fresh>
POLKA_poly finish_rule(PH& ph, List e, List r, List n, std::size_t extra, Fresh fresh) {
  const std::int32_t ne = e.size();
  PPL::Variables_Set gone;
  std::vector<std::int32_t> kept;  // transitions of e that persist, in e's order
  for (std::int32_t i = 0; i < ne; ++i) {
    if (r.contains(e[i])) {
      gone.insert(var(i));
    } else {
      kept.push_back(e[i]);
    }
  }
  for (std::size_t x = 0; x < extra; ++x) gone.insert(var(ne + static_cast<std::int32_t>(x)));
  ph.remove_space_dimensions(gone);
  const std::int32_t nn = n.size();
  ph.add_space_dimensions_and_embed(static_cast<PPL::dimension_type>(nn));
  const auto base = static_cast<std::int32_t>(kept.size());
  for (std::int32_t j = 0; j < nn; ++j) fresh(ph, var(base + j), n[j]);
  // Positions in the successor's order: the ascending merge.
  std::vector<PPL::dimension_type> target(kept.size() + static_cast<std::size_t>(nn));
  std::size_t a = 0;
  std::size_t b = 0;
  PPL::dimension_type at = 0;
  while (a < kept.size() || b < static_cast<std::size_t>(nn)) {
    const bool take_kept =
        b == static_cast<std::size_t>(nn) || (a < kept.size() && kept[a] < n[static_cast<std::int32_t>(b)]);
    if (take_kept) {
      target[a++] = at++;
    } else {
      target[kept.size() + b++] = at++;
    }
  }
  bool identity = true;
  for (std::size_t i = 0; i < target.size(); ++i) identity = identity && target[i] == i;
  if (!identity) {
    PPL::Partial_Function map;
    for (std::size_t i = 0; i < target.size(); ++i) map.insert(i, target[i]);
    ph.map_space_dimensions(map);
  }
  approximate(ph);
  return make(ph);
}

template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    fail("out of memory");
  } catch (const std::exception& x) {
    fail(x.what());
  } catch (...) {
    fail("unexpected failure");
  }
}

void check_handle(POLKA_poly p) {
  if (p == nullptr) fail("null polyhedron");
}

std::string coefficient_text(const mpz_class& a) { return a.get_str(); }

// One row as "a t1 + b t2 op c", the variables named by their transitions.
void put_row(std::string& out, const std::string& prefix, const mpz_class* coefs, std::size_t n,
             const mpz_class& constant, const char* op, List e) {
  out += prefix;
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    mpz_class a = coefs[i];
    if (a == 0) continue;
    if (!first) out += a < 0 ? " - " : " + ";
    if (first && a < 0) out += "-";
    first = false;
    if (a < 0) a = -a;
    if (a != 1) out += coefficient_text(a) + "*";
    const std::int32_t t = e[static_cast<std::int32_t>(i)];
    const NetTables& tables = net();
    out += t >= 0 && static_cast<std::size_t>(t) < tables.names.size()
               ? tables.names[static_cast<std::size_t>(t)]
               : "t" + std::to_string(t);
  }
  out += ' ';
  out += op;
  out += ' ';
  out += coefficient_text(-constant);
  out += '\n';
}

}  // namespace

namespace {

// Whether a net's polyhedra can do without strictness.
bool closed_net(const NetTables& t) {
  if (t.strict) return false;
  for (const Bound& b : t.lower)
    if (b.open) return false;
  for (const Bound& b : t.upper)
    if (b.open) return false;
  return true;
}

template <class PH>
POLKA_poly initial_w(List e) {
  PH ph(static_cast<PPL::dimension_type>(e.size()), PPL::UNIVERSE);
  for (std::int32_t i = 0; i < e.size(); ++i) {
    add_lower(ph, PPL::Linear_Expression(var(i)), lower_of(e[i]));
    add_upper(ph, PPL::Linear_Expression(var(i)), upper_of(e[i]));
  }
  approximate(ph);
  return make(ph);
}

template <class PH>
POLKA_poly initial_s(List e) {
  PH ph(static_cast<PPL::dimension_type>(e.size()), PPL::UNIVERSE);
  for (std::int32_t i = 0; i < e.size(); ++i) ph.add_constraint(var(i) == 0);
  approximate(ph);
  return make(ph);
}

// The successor of a closed polyhedron straight from its generators, once
// the firing constraints are in: it skips the variable-by-variable images
// and the constraints of the fresh variables, which would cost PPL two more
// conversions between its systems. Each old variable that stays becomes
// itself plus `sign` times the variable `pivot` when it runs, itself when it
// stands still; the fresh ones take their intervals (the product with their
// box: every point once for each corner, a ray for a missing bound). Nothing
// when the box has too many corners or no point.
struct FreshBox {
  std::vector<std::vector<mpz_class>> values;  // per fresh variable: 1 or 2 values
  std::vector<int> unbounded;                  // per fresh variable: 0, +1 (ray up), -1 (ray down), 2 (line)
};

bool fresh_box(List n, bool clock_space, FreshBox& box) {
  std::size_t corners = 1;
  for (std::int32_t j = 0; j < n.size(); ++j) {
    std::vector<mpz_class> v;
    int side = 0;
    if (clock_space) {
      v.emplace_back(0);
    } else {
      const Bound& a = lower_of(n[j]);
      const Bound& b = upper_of(n[j]);
      if (a.open || b.open) return false;
      if (a.present && b.present && a.value > b.value) return false;
      if (a.present) v.push_back(a.value);
      if (b.present && (!a.present || b.value != a.value)) v.push_back(b.value);
      if (v.empty()) {
        v.emplace_back(0);
        side = 2;
      } else if (!a.present) {
        side = -1;
      } else if (!b.present) {
        side = 1;
      }
    }
    corners *= v.size();
    if (corners > 8) return false;
    box.values.push_back(std::move(v));
    box.unbounded.push_back(side);
  }
  return true;
}

bool successor_from_generators(const Closed& ph, List e, List r, List n, const FreshBox& box,
                               std::int32_t pivot, int sign, const std::vector<bool>& running, Closed& out) {
  const std::int32_t ne = e.size();
  // Positions in the successor's order: the ascending merge of the kept and
  // the fresh transitions.
  std::vector<std::int32_t> kept;  // old variable indices
  for (std::int32_t i = 0; i < ne; ++i)
    if (!r.contains(e[i])) kept.push_back(i);
  const std::size_t nn = static_cast<std::size_t>(n.size());
  std::vector<PPL::dimension_type> kept_at(kept.size());
  std::vector<PPL::dimension_type> fresh_at(nn);
  {
    std::size_t a = 0;
    std::size_t b = 0;
    PPL::dimension_type at = 0;
    while (a < kept.size() || b < nn) {
      if (b == nn || (a < kept.size() && e[kept[a]] < n[static_cast<std::int32_t>(b)])) {
        kept_at[a++] = at++;
      } else {
        fresh_at[b++] = at++;
      }
    }
  }
  const PPL::dimension_type dim = kept.size() + nn;
  // Dense rows, as the polyhedra keep them.
  PPL::Generator_System gs(PPL::DENSE);
  bool has_point = false;
  mpz_class c;
  for (const PPL::Generator& g : ph.minimized_generators()) {
    const PPL::Coefficient& shift = g.coefficient(var(pivot));
    PPL::Linear_Expression base(PPL::DENSE);
    base.set_space_dimension(dim);
    bool zero = true;
    for (std::size_t a = 0; a < kept.size(); ++a) {
      c = g.coefficient(var(kept[a]));
      if (running[static_cast<std::size_t>(kept[a])]) {
        if (sign > 0) {
          c += shift;
        } else {
          c -= shift;
        }
      }
      if (c == 0) continue;
      zero = false;
      base.set_coefficient(PPL::Variable(kept_at[a]), c);
    }
    if (g.is_line() || g.is_ray()) {
      if (zero) continue;
      PPL::Generator row =
          g.is_line() ? PPL::Generator::line(base, PPL::DENSE) : PPL::Generator::ray(base, PPL::DENSE);
      gs.insert(row, PPL::Recycle_Input());
      continue;
    }
    if (!g.is_point()) return false;
    has_point = true;
    const PPL::Coefficient& divisor = g.divisor();
    // Every corner of the box: a counter over the fresh variables' values.
    std::vector<std::size_t> corner(nn, 0);
    for (;;) {
      for (std::size_t j = 0; j < nn; ++j) {
        c = box.values[j][corner[j]] * divisor;
        base.set_coefficient(PPL::Variable(fresh_at[j]), c);
      }
      PPL::Generator row = PPL::Generator::point(base, divisor, PPL::DENSE);
      gs.insert(row, PPL::Recycle_Input());
      std::size_t j = 0;
      while (j < nn && ++corner[j] == box.values[j].size()) corner[j++] = 0;
      if (j == nn) break;
    }
  }
  if (!has_point) return false;
  for (std::size_t j = 0; j < nn; ++j) {
    const PPL::Variable x(fresh_at[j]);
    switch (box.unbounded[j]) {
      case 1: gs.insert(PPL::ray(x)); break;
      case -1: gs.insert(PPL::ray(-x)); break;
      case 2: gs.insert(PPL::line(x)); break;
      default: break;
    }
  }
  Closed built(dim, PPL::EMPTY);
  built.add_generators(gs);
  out.m_swap(built);
  return true;
}

template <class PH>
POLKA_poly rule_w(PH ph, std::int32_t k, List el, List fl, List r, List n, int32_t* ok) {
  for (std::int32_t i = 0; i < el.size(); ++i)
    if (i != k && !fl.contains(el[i])) ph.add_constraint(var(k) <= var(i));
  if (ph.is_empty()) {
    if (ok != nullptr) *ok = 0;
    return nullptr;
  }
  if (ok != nullptr) *ok = 1;
  if constexpr (std::is_same_v<PH, Closed>) {
    FreshBox box;
    if (fresh_box(n, false, box)) {
      std::vector<bool> running(static_cast<std::size_t>(el.size()));
      for (std::int32_t i = 0; i < el.size(); ++i)
        running[static_cast<std::size_t>(i)] = i != k && !fl.contains(el[i]);
      Closed out(0, PPL::EMPTY);
      if (successor_from_generators(ph, el, r, n, box, k, -1, running, out)) {
        approximate(out);
        return make(out);
      }
    }
  }
  for (std::int32_t i = 0; i < el.size(); ++i)
    if (i != k && !fl.contains(el[i])) ph.affine_image(var(i), var(i) - var(k));
  return finish_rule(ph, el, r, n, 0, [](PH& q, PPL::Variable x, std::int32_t t) {
    add_lower(q, PPL::Linear_Expression(x), lower_of(t));
    add_upper(q, PPL::Linear_Expression(x), upper_of(t));
  });
}

template <class PH>
POLKA_poly rule_s(PH ph, std::int32_t k, List el, List fl, List r, List n, int32_t* ok, List hl) {
  const std::int32_t ne = el.size();
  ph.add_space_dimensions_and_embed(1);
  const PPL::Variable d = var(ne);
  ph.add_constraint(d >= 0);
  add_lower(ph, var(k) + d, lower_of(el[k]));
  for (std::int32_t i = 0; i < ne; ++i) {
    if (fl.contains(el[i]) && i != k) continue;
    add_upper(ph, var(i) + d, upper_of(el[i]));
    if (i != k && hl.contains(el[i])) {
      // Not firable yet: below its lower bound (up to it when that is open).
      const Bound& a = lower_of(el[i]);
      if (a.present) {
        if (a.open) {
          ph.add_constraint(var(i) + d <= a.value);
        } else {
          ph.add_constraint(var(i) + d < a.value);
        }
      }
    }
  }
  if (ph.is_empty()) {
    if (ok != nullptr) *ok = 0;
    return nullptr;
  }
  if (ok != nullptr) *ok = 1;
  if constexpr (std::is_same_v<PH, Closed>) {
    FreshBox box;
    if (fresh_box(n, true, box)) {
      std::vector<bool> running(static_cast<std::size_t>(ne));
      for (std::int32_t i = 0; i < ne; ++i)
        running[static_cast<std::size_t>(i)] = !fl.contains(el[i]) || i == k;
      Closed out(0, PPL::EMPTY);
      if (successor_from_generators(ph, el, r, n, box, ne, 1, running, out)) {
        approximate(out);
        return make(out);
      }
    }
  }
  for (std::int32_t i = 0; i < ne; ++i)
    if (!fl.contains(el[i]) || i == k) ph.affine_image(var(i), var(i) + d);
  return finish_rule(ph, el, r, n, 1, [](PH& q, PPL::Variable x, std::int32_t) { q.add_constraint(x == 0); });
}

// ---- difference bounds ---------------------------------------------------------
// The scratch rows below are static: the library's entries are called from
// one thread, as its net tables already require.

// The interval bounds as machine integers, and whether the net's firing-time
// polyhedra may be kept as difference bounds: all closed, no grid.
struct MachineBounds {
  bool usable = false;
  std::vector<std::int64_t> lower;
  std::vector<std::int64_t> upper;  // dbm_infinity when absent
};

MachineBounds& machine_bounds() {
  static MachineBounds b;
  return b;
}

bool closed_net(const NetTables& t);

void set_machine_bounds(const NetTables& t) {
  MachineBounds& b = machine_bounds();
  b = MachineBounds{};
  b.usable = closed_net(t) && t.grid_numerator <= 0 && t.lower.size() == t.upper.size();
  for (std::size_t i = 0; b.usable && i < t.lower.size(); ++i) {
    const Bound& lo = t.lower[i];
    const Bound& hi = t.upper[i];
    if (!lo.present || !mpz_fits_slong_p(lo.value.get_mpz_t()) ||
        (hi.present && !mpz_fits_slong_p(hi.value.get_mpz_t()))) {
      b.usable = false;
      break;
    }
    b.lower.push_back(lo.value.get_si());
    b.upper.push_back(hi.present ? hi.value.get_si() : dbm_infinity);
  }
}

std::int64_t bound_sum(std::int64_t a, std::int64_t b) {
  return a >= dbm_infinity || b >= dbm_infinity ? dbm_infinity : a + b;
}

// The key of non-empty closed difference bounds, word for word the key that
// the minimised constraints give (key_of): the equalities are the zero
// cycles (each node of a cycle but the last, or all but the constant 0,
// bound to that one), the inequalities the bounds between the cycles' last
// nodes that no third one implies. False when a word does not fit.
bool key_of_bounds(const DifferenceBounds& b, Key& k) {
  const std::uint32_t m = b.nodes;
  const std::uint32_t n = m - 1;
  static std::vector<std::uint32_t> cycle_of;  // node -> its cycle's head
  static std::vector<std::uint32_t> heads;
  static std::vector<std::int64_t> rows;
  const auto zero_cycle = [&](std::uint32_t a, std::uint32_t c) {
    const std::int64_t there = b.at(a, c);
    const std::int64_t back = b.at(c, a);
    return there < dbm_infinity && back < dbm_infinity && there + back == 0;
  };
  cycle_of.assign(m, m);
  heads.clear();
  for (std::uint32_t a = 0; a < m; ++a) {
    if (cycle_of[a] != m) continue;
    std::uint32_t head = a;
    if (a != 0)
      for (std::uint32_t c = a + 1; c < m; ++c)
        if (cycle_of[c] == m && zero_cycle(a, c)) head = c;
    cycle_of[a] = head;
    for (std::uint32_t c = a + 1; c < m; ++c)
      if (cycle_of[c] == m && zero_cycle(a, c)) cycle_of[c] = head;
    heads.push_back(head);
  }
  const std::size_t width = m;  // n coefficients and the constant
  rows.clear();
  std::size_t equalities = 0;
  for (std::uint32_t v = 1; v < m; ++v) {
    const std::uint32_t head = cycle_of[v];
    if (head == v) continue;
    // x_v - x_head = d(v, head): x_v - x_head - d = 0.
    const std::size_t at = rows.size();
    rows.resize(at + width, 0);
    rows[at + v - 1] = 1;
    if (head != 0) rows[at + head - 1] = -1;
    rows[at + n] = -b.at(v, head);
    ++equalities;
  }
  const std::size_t inequalities_at = rows.size();
  for (const std::uint32_t a : heads) {
    for (const std::uint32_t c : heads) {
      if (a == c) continue;
      const std::int64_t q = b.at(a, c);
      if (q >= dbm_infinity) continue;
      bool implied = false;
      for (const std::uint32_t x : heads) {
        if (x == a || x == c) continue;
        const std::int64_t ax = b.at(a, x);
        const std::int64_t xc = b.at(x, c);
        if (ax < dbm_infinity && xc < dbm_infinity && ax + xc == q) {
          implied = true;
          break;
        }
      }
      if (implied) continue;
      // x_a - x_c <= q: -x_a + x_c + q >= 0.
      const std::size_t at = rows.size();
      rows.resize(at + width, 0);
      if (a != 0) rows[at + a - 1] = -1;
      if (c != 0) rows[at + c - 1] = 1;
      rows[at + n] = q;
    }
  }
  const std::size_t count = (rows.size() - inequalities_at) / width;
  static std::vector<std::size_t> order;
  order.resize(count);
  for (std::size_t r = 0; r < count; ++r) order[r] = r;
  const std::int64_t* in = rows.data() + inequalities_at;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return std::lexicographical_compare(in + x * width, in + (x + 1) * width, in + y * width,
                                        in + (y + 1) * width);
  });
  const auto fits = [](std::int64_t v) {
#if POLKA_BITS == 32
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
#else
    (void)v;
    return true;
#endif
  };
  const auto word = [](std::int64_t v) {
#if POLKA_BITS == 0
    return Coef(static_cast<long>(v));
#else
    return static_cast<Coef>(v);
#endif
  };
  k.empty = false;
  k.words.clear();
  k.words.reserve(3 + equalities * width + count * (width + 1));
  k.words.push_back(word(static_cast<std::int64_t>(n)));
  k.words.push_back(word(static_cast<std::int64_t>(equalities)));
  k.words.push_back(word(static_cast<std::int64_t>(count)));
  for (std::size_t i = 0; i < equalities * width; ++i) {
    if (!fits(rows[i])) return false;
    k.words.push_back(word(rows[i]));
  }
  for (const std::size_t r : order) {
    k.words.push_back(word(0));
    for (std::size_t i = 0; i < width; ++i) {
      const std::int64_t v = in[r * width + i];
      if (!fits(v)) return false;
      k.words.push_back(word(v));
    }
  }
  hash_key(k);
  return true;
}

POLKA_poly make_bounds(DifferenceBounds&& b) {
  auto* p = new polka_poly{{}, std::move(b), {}};
  if (!key_of_bounds(*p->bounds, p->key)) p->key = key_of(p->ph());
  return p;
}

bool machine_word(const Coef& c, std::int64_t& out) {
#if POLKA_BITS == 0
  if (!mpz_fits_slong_p(c.get_mpz_t())) return false;
  out = c.get_si();
#else
  out = c;
#endif
  return out <= dbm_range && out >= -dbm_range;
}

// Difference bounds from a key, when its every row is one: a firing with a
// transition standing still may give such a polyhedron, whose successors
// then take the short way again. False otherwise.
bool bounds_of_key(const Key& k, DifferenceBounds& b) {
  if (k.empty || k.words.size() < 3) return false;
  std::int64_t head[3];
  for (std::size_t i = 0; i < 3; ++i)
    if (!machine_word(k.words[i], head[i]) || head[i] < 0) return false;
  const auto n = static_cast<std::uint32_t>(head[0]);
  const std::uint32_t m = n + 1;
  const auto equalities = static_cast<std::size_t>(head[1]);
  const auto inequalities = static_cast<std::size_t>(head[2]);
  if (k.words.size() != 3 + equalities * m + inequalities * (m + 1)) return false;
  b.nodes = m;
  b.d.assign(static_cast<std::size_t>(m) * m, dbm_infinity);
  for (std::uint32_t a = 0; a < m; ++a) b.at(a, a) = 0;
  // Row sum a_i x_i + c >= 0 with at most a -1 and a +1: x_minus - x_plus <= c.
  const auto edge = [&](std::size_t at, std::int64_t sign) {
    std::uint32_t minus = 0;
    std::uint32_t plus = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::int64_t v = 0;
      if (!machine_word(k.words[at + i], v)) return false;
      v *= sign;
      if (v == 0) continue;
      std::uint32_t& node = v == -1 ? minus : plus;
      if ((v != -1 && v != 1) || node != 0) return false;
      node = i + 1;
    }
    std::int64_t c = 0;
    if (!machine_word(k.words[at + n], c)) return false;
    c *= sign;
    std::int64_t& cell = b.at(minus, plus);
    cell = std::min(cell, c);
    return true;
  };
  std::size_t at = 3;
  for (std::size_t e = 0; e < equalities; ++e, at += m)
    if (!edge(at, 1) || !edge(at, -1)) return false;
  for (std::size_t e = 0; e < inequalities; ++e, at += m + 1) {
    std::int64_t strict = 0;
    if (!machine_word(k.words[at], strict) || strict != 0 || !edge(at + 1, 1)) return false;
  }
  for (std::uint32_t x = 0; x < m; ++x)
    for (std::uint32_t a = 0; a < m; ++a) {
      const std::int64_t ax = b.at(a, x);
      if (ax >= dbm_infinity) continue;
      for (std::uint32_t c = 0; c < m; ++c) b.at(a, c) = std::min(b.at(a, c), bound_sum(ax, b.at(x, c)));
    }
  return true;
}

// The initial firing-time polyhedron: each variable within its interval.
// Nothing when an interval is empty.
bool initial_bounds(List e, DifferenceBounds& b) {
  const MachineBounds& t = machine_bounds();
  const std::uint32_t m = static_cast<std::uint32_t>(e.size()) + 1;
  b.nodes = m;
  b.d.assign(static_cast<std::size_t>(m) * m, 0);
  for (std::uint32_t a = 1; a < m; ++a) {
    const auto ta = static_cast<std::size_t>(e[static_cast<std::int32_t>(a - 1)]);
    if (ta >= t.lower.size() || t.lower[ta] > t.upper[ta]) return false;
    b.at(a, 0) = t.upper[ta];
    b.at(0, a) = -t.lower[ta];
  }
  for (std::uint32_t a = 1; a < m; ++a)
    for (std::uint32_t c = 1; c < m; ++c)
      if (a != c) b.at(a, c) = bound_sum(b.at(a, 0), b.at(0, c));
  return true;
}

// The firing-time rule on difference bounds, every other transition running:
// the fired one, node q, fires no later than any other (edges q -> i of
// weight 0, which a shortest path takes at most once); q then becomes the
// new origin, the leaving transitions go and the fresh ones come in with
// their intervals, in the successor's order. False when the rule needs the
// general path (a value out of range).
enum class BoundsStep { refused, done, general };

BoundsStep rule_bounds(const DifferenceBounds& b, std::int32_t k, List e, List r, List n, DifferenceBounds& out) {
  const std::uint32_t m = b.nodes;
  const std::uint32_t q = static_cast<std::uint32_t>(k) + 1;
  for (std::uint32_t i = 1; i < m; ++i)
    if (i != q && b.at(i, q) < 0) return BoundsStep::refused;
  static std::vector<std::int64_t> through;  // min over i of d(i, c)
  through.assign(m, dbm_infinity);
  for (std::uint32_t i = 1; i < m; ++i) {
    if (i == q) continue;
    for (std::uint32_t c = 0; c < m; ++c) through[c] = std::min(through[c], b.at(i, c));
  }
  // Old nodes of the successor's nodes: 0 <- q, then the kept and the fresh
  // ones merged in transition order (fresh ones marked by m + their index).
  static std::vector<std::uint32_t> from;
  from.assign(1, q);
  const MachineBounds& t = machine_bounds();
  {
    std::int32_t fresh = 0;
    const std::int32_t nn = n.size();
    for (std::int32_t i = 0; i < e.size(); ++i) {
      if (r.contains(e[i])) continue;
      while (fresh < nn && n[fresh] < e[i]) from.push_back(m + static_cast<std::uint32_t>(fresh++));
      from.push_back(static_cast<std::uint32_t>(i) + 1);
    }
    while (fresh < nn) from.push_back(m + static_cast<std::uint32_t>(fresh++));
    for (std::int32_t j = 0; j < nn; ++j)
      if (static_cast<std::size_t>(n[j]) >= t.lower.size() || n[j] < 0) return BoundsStep::general;
  }
  const auto mo = static_cast<std::uint32_t>(from.size());
  out.nodes = mo;
  out.d.assign(static_cast<std::size_t>(mo) * mo, 0);
  const auto old_bound = [&](std::uint32_t a, std::uint32_t c) {
    return std::min(b.at(a, c), bound_sum(b.at(a, q), through[c]));
  };
  for (std::uint32_t a = 0; a < mo; ++a) {
    if (from[a] >= m) continue;
    for (std::uint32_t c = 0; c < mo; ++c) {
      if (from[c] >= m || a == c) continue;
      const std::int64_t v = old_bound(from[a], from[c]);
      if (v < dbm_infinity && (v > dbm_range || v < -dbm_range)) return BoundsStep::general;
      out.at(a, c) = v;
    }
  }
  for (std::uint32_t j = 1; j < mo; ++j) {
    if (from[j] < m) continue;
    const auto tj = static_cast<std::size_t>(n[static_cast<std::int32_t>(from[j] - m)]);
    if (t.lower[tj] > t.upper[tj]) return BoundsStep::general;
    out.at(j, 0) = t.upper[tj];
    out.at(0, j) = -t.lower[tj];
  }
  for (std::uint32_t j = 1; j < mo; ++j) {
    if (from[j] < m) continue;
    for (std::uint32_t a = 1; a < mo; ++a) {
      if (a == j) continue;
      out.at(j, a) = bound_sum(out.at(j, 0), out.at(0, a));
      out.at(a, j) = bound_sum(out.at(a, 0), out.at(0, j));
    }
  }
  return BoundsStep::done;
}

// Whether the clock-space rule adds a strict constraint: a transition with
// priority, active and other than the fired one, with a closed lower bound.
bool strict_priority(std::int32_t k, List el, List fl, List hl) {
  for (std::int32_t i = 0; i < el.size(); ++i) {
    if (i == k || fl.contains(el[i]) || !hl.contains(el[i])) continue;
    const Bound& a = lower_of(el[i]);
    if (a.present && !a.open) return true;
  }
  return false;
}

}  // namespace

extern "C" {

int POLKA_net_init(int32_t flag, const int32_t* lower, const int32_t* upper, int32_t grid_numerator,
                   int32_t grid_denominator) {
  return guarded([&] {
    NetTables& t = net();
    t = NetTables{};
    t.strict = flag != 0;
    const List lo{lower};
    const List hi{upper};
    for (std::int32_t i = 0; i < lo.size(); ++i) t.lower.push_back(decode(lo[i]));
    for (std::int32_t i = 0; i < hi.size(); ++i) t.upper.push_back(decode(hi[i]));
    t.grid_numerator = grid_numerator;
    t.grid_denominator = grid_denominator;
    set_machine_bounds(t);
    return 0;
  });
}

int POLKA_send_tr(const char* name) {
  return guarded([&] {
    net().names.emplace_back(name == nullptr ? "" : name);
    return 0;
  });
}

POLKA_poly POLKA_winitial(const int32_t* enabled) {
  return guarded([&] {
    const List e{enabled};
    if (machine_bounds().usable) {
      DifferenceBounds b;
      if (initial_bounds(e, b)) return make_bounds(std::move(b));
    }
    return closed_net(net()) ? initial_w<Closed>(e) : initial_w<Open>(e);
  });
}

POLKA_poly POLKA_sinitial(const int32_t* enabled) {
  return guarded([&] {
    const List e{enabled};
    return closed_net(net()) ? initial_s<Closed>(e) : initial_s<Open>(e);
  });
}

// Firing times: the fired transition, at position k, fires no later than
// every other active one; the active ones' times then run down by its own,
// the suspended ones' stay.
POLKA_poly POLKA_wrule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f, const int32_t* r,
                       const int32_t* n, int32_t* ok) {
  return guarded([&]() -> POLKA_poly {
    check_handle(p);
    const List el{e};
    if (k < 0 || k >= el.size() || static_cast<PPL::dimension_type>(el.size()) != p->dimension())
      fail("fired transition out of range");
    const List fl{f};
    if (p->bounds && fl.size() == 0 && machine_bounds().usable) {
      DifferenceBounds next;
      switch (rule_bounds(*p->bounds, k, el, List{r}, List{n}, next)) {
        case BoundsStep::refused:
          if (ok != nullptr) *ok = 0;
          return nullptr;
        case BoundsStep::done:
          if (ok != nullptr) *ok = 1;
          return make_bounds(std::move(next));
        case BoundsStep::general: break;
      }
    }
    POLKA_poly next = std::visit([&](const auto& ph) { return rule_w(ph, k, el, fl, List{r}, List{n}, ok); },
                                 p->shape());
    if (next != nullptr && machine_bounds().usable) {
      DifferenceBounds b;
      if (bounds_of_key(next->key, b)) {
        next->bounds = std::move(b);
        next->built.reset();
      }
    }
    return next;
  });
}

// Clocks: a delay d >= 0 passes on the active clocks until the fired
// transition's clock reaches its lower bound, no active clock passing its
// upper bound and no transition with priority becoming firable; suspended
// clocks stay.
POLKA_poly POLKA_srule(POLKA_poly p, int32_t k, const int32_t* e, const int32_t* f, const int32_t* r,
                       const int32_t* n, int32_t* ok, const int32_t* h) {
  return guarded([&]() -> POLKA_poly {
    check_handle(p);
    const List el{e};
    const List fl{f};
    const List hl{h};
    const std::int32_t ne = el.size();
    if (k < 0 || k >= ne || static_cast<PPL::dimension_type>(ne) != p->dimension())
      fail("fired transition out of range");
    if (const Closed* closed = std::get_if<Closed>(&p->shape())) {
      if (!strict_priority(k, el, fl, hl)) return rule_s(*closed, k, el, fl, List{r}, List{n}, ok, hl);
      return rule_s(Open(*closed), k, el, fl, List{r}, List{n}, ok, hl);
    }
    return rule_s(std::get<Open>(p->shape()), k, el, fl, List{r}, List{n}, ok, hl);
  });
}

int32_t POLKA_poly_compare(POLKA_poly a, POLKA_poly b) {
  return guarded([&]() -> int32_t {
    check_handle(a);
    check_handle(b);
    if (a == b) return 0;
    const Key& x = a->key;
    const Key& y = b->key;
    if (x.hash != y.hash) return x.hash < y.hash ? -1 : 1;
    if (x.empty != y.empty) return x.empty ? -1 : 1;
    if (x.words.size() != y.words.size()) return x.words.size() < y.words.size() ? -1 : 1;
    for (std::size_t i = 0; i < x.words.size(); ++i)
      if (x.words[i] != y.words[i]) return x.words[i] < y.words[i] ? -1 : 1;
    return 0;
  });
}

int32_t POLKA_poly_incl(POLKA_poly a, POLKA_poly b) {
  return guarded([&]() -> int32_t {
    check_handle(a);
    check_handle(b);
    if (a->dimension() != b->dimension()) return 0;
    // PPL compares polyhedra of one kind only.
    if (a->shape().index() == b->shape().index()) return b->ph().contains(a->ph()) ? 1 : 0;
    const auto open = [](const polka_poly& x) {
      const Closed* c = std::get_if<Closed>(&x.shape());
      return c != nullptr ? Open(*c) : std::get<Open>(x.shape());
    };
    return open(*b).contains(open(*a)) ? 1 : 0;
  });
}

void POLKA_poly_free(POLKA_poly p) {
  guarded([&] {
    delete p;
    return 0;
  });
}

int32_t POLKA_print_ineqs(char* buffer, int32_t length, const char* prefix, POLKA_poly p,
                          const int32_t* enabled) {
  return guarded([&]() -> int32_t {
    check_handle(p);
    const List e{enabled};
    const std::size_t n = p->ph().space_dimension();
    if (static_cast<std::size_t>(e.size()) != n) fail("transition list does not match the polyhedron");
    const std::string pre = prefix == nullptr ? "" : prefix;
    std::string text;
    Canonical c;
    if (!canonical_form(p->ph(), c)) {
      text = pre + "empty\n";
    } else {
      for (const Row& row : c.equalities) put_row(text, pre, row.data(), n, row[n], "=", e);
      for (const auto& [strict, row] : c.inequalities) {
        // Written with the first variable's coefficient positive.
        std::size_t first = 0;
        while (first < n && row[first] == 0) ++first;
        if (row[first] < 0) {
          Row neg(row);
          for (mpz_class& a : neg) a = -a;
          put_row(text, pre, neg.data(), n, neg[n], strict ? "<" : "<=", e);
        } else {
          put_row(text, pre, row.data(), n, row[n], strict ? ">" : ">=", e);
        }
      }
    }
    if (length < 0 || text.size() > static_cast<std::size_t>(length)) return -1;
    std::copy(text.begin(), text.end(), buffer);
    return static_cast<int32_t>(text.size());
  });
}

}  // extern "C"
