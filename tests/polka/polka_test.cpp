// The three polyhedra libraries through their C interface, as vesk loads them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "polka.h"

namespace {

struct Library {
  decltype(&POLKA_net_init) net_init;
  decltype(&POLKA_send_tr) send_tr;
  decltype(&POLKA_winitial) winitial;
  decltype(&POLKA_sinitial) sinitial;
  decltype(&POLKA_wrule) wrule;
  decltype(&POLKA_srule) srule;
  decltype(&POLKA_poly_compare) compare;
  decltype(&POLKA_poly_incl) incl;
  decltype(&POLKA_poly_free) release;
  decltype(&POLKA_print_ineqs) print;
};

template <class F>
F bind(void* handle, const char* name) {
  void* p = ::dlsym(handle, name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(p);
}

Library open_library(const std::string& stem) {
  const std::string path = std::string(VESK_POLKA_DIR) + "/" + stem + ".so";
  void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  EXPECT_NE(h, nullptr) << ::dlerror();
  Library l{};
  if (h == nullptr) return l;
  l.net_init = bind<decltype(l.net_init)>(h, "POLKA_net_init");
  l.send_tr = bind<decltype(l.send_tr)>(h, "POLKA_send_tr");
  l.winitial = bind<decltype(l.winitial)>(h, "POLKA_winitial");
  l.sinitial = bind<decltype(l.sinitial)>(h, "POLKA_sinitial");
  l.wrule = bind<decltype(l.wrule)>(h, "POLKA_wrule");
  l.srule = bind<decltype(l.srule)>(h, "POLKA_srule");
  l.compare = bind<decltype(l.compare)>(h, "POLKA_poly_compare");
  l.incl = bind<decltype(l.incl)>(h, "POLKA_poly_incl");
  l.release = bind<decltype(l.release)>(h, "POLKA_poly_free");
  l.print = bind<decltype(l.print)>(h, "POLKA_print_ineqs");
  return l;
}

std::string text_of(const Library& l, POLKA_poly p, const std::vector<int32_t>& e) {
  std::vector<char> buffer(8);
  int32_t n = 0;
  while ((n = l.print(buffer.data(), static_cast<int32_t>(buffer.size()), "\t", p, e.data())) < 0)
    buffer.resize(buffer.size() * 2);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

class Polka : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { l = open_library(GetParam()); }
  // Transitions t0 [2,5], t1 [0,w[, t2 [1,1], t3 ]0,4[ (codes as vesk sends them).
  void init_net(int32_t flag, int32_t grid_n = 0, int32_t grid_d = 0) {
    const std::vector<int32_t> lower{4, 3, 1, 2, -1};
    const std::vector<int32_t> upper{4, 6, 0, 2, -5};
    l.net_init(flag, lower.data(), upper.data(), grid_n, grid_d);
    for (const char* name : {"t0", "t1", "t2", "t3"}) l.send_tr(name);
  }
  Library l{};
};

TEST_P(Polka, InitialDomainsAndPrinting) {
  init_net(1);
  const std::vector<int32_t> e{2, 0, 3};
  POLKA_poly w = l.winitial(e.data());
  EXPECT_EQ(text_of(l, w, e), "\tt0 <= 5\n\tt0 >= 2\n\tt3 < 4\n\tt3 > 0\n");
  POLKA_poly s = l.sinitial(e.data());
  EXPECT_EQ(text_of(l, s, e), "\tt0 = 0\n\tt3 = 0\n");
  // The printing protocol: too small a buffer is refused, never overrun.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_LT(l.print(small, 3, "\t", s, e.data()), 0);
  EXPECT_EQ(small[3], 'x');
  const std::vector<int32_t> none{0};
  POLKA_poly empty_net = l.winitial(none.data());
  EXPECT_EQ(l.print(small, 4, "\t", empty_net, none.data()), 0);
  l.release(w);
  l.release(s);
  l.release(empty_net);
}

TEST_P(Polka, EqualPolyhedraBuiltDifferentlyCompareEqual) {
  init_net(0);
  // t2 alone: [1,1]. Firing nothing else, the clock-space rule from {t2}
  // with t2 fired and t2 newly enabled gives t2 = 0 again.
  const std::vector<int32_t> e{1, 2};
  const std::vector<int32_t> empty{0};
  POLKA_poly a = l.sinitial(e.data());
  int32_t ok = -1;
  POLKA_poly b = l.srule(a, 0, e.data(), empty.data(), e.data(), e.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(l.compare(a, b), 0);
  EXPECT_EQ(l.compare(b, a), 0);
  // Two clocks equal to each other in two ways: x0 = x1 reached by firing
  // order; the key reduces the inequalities modulo the equality.
  const std::vector<int32_t> e2{2, 1, 2};
  POLKA_poly c = l.sinitial(e2.data());
  const std::vector<int32_t> fired{1, 2};
  const std::vector<int32_t> t2{1, 2};
  POLKA_poly d = l.srule(c, 1, e2.data(), empty.data(), fired.data(), t2.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  POLKA_poly d2 = l.srule(d, 1, e2.data(), empty.data(), fired.data(), t2.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, d, e2), "\tt1 = 1\n\tt2 = 0\n");
  EXPECT_EQ(text_of(l, d2, e2), "\tt1 = 2\n\tt2 = 0\n");
  EXPECT_NE(l.compare(d, d2), 0);
  EXPECT_EQ(l.compare(d, d2), -l.compare(d2, d));
  for (POLKA_poly p : {a, b, c, d, d2}) l.release(p);
}

TEST_P(Polka, FiringTimesAndSuspendedClocks) {
  init_net(0);
  // t0 [2,5] and t2 [1,1]: t2 fires first, t0 then has [1,4] left.
  const std::vector<int32_t> e{2, 0, 2};
  const std::vector<int32_t> empty{0};
  const std::vector<int32_t> r{1, 2};
  POLKA_poly p = l.winitial(e.data());
  int32_t ok = -1;
  const std::vector<int32_t> kept{1, 0};
  POLKA_poly q = l.wrule(p, 1, e.data(), empty.data(), r.data(), empty.data(), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, q, kept), "\tt0 <= 4\n\tt0 >= 1\n");
  // t0 cannot fire before t2.
  const std::vector<int32_t> r0{1, 0};
  EXPECT_EQ(l.wrule(p, 0, e.data(), empty.data(), r0.data(), empty.data(), &ok), nullptr);
  EXPECT_EQ(ok, 0);
  // With t0 suspended, firing t2 leaves t0's interval untouched.
  const std::vector<int32_t> f{1, 0};
  POLKA_poly frozen = l.wrule(p, 1, e.data(), f.data(), r.data(), empty.data(), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, frozen, kept), "\tt0 <= 5\n\tt0 >= 2\n");
  // Clock space: the suspended clock of t0 stays at 0 while t2's runs.
  POLKA_poly s = l.sinitial(e.data());
  POLKA_poly s1 = l.srule(s, 1, e.data(), f.data(), r.data(), empty.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, s1, kept), "\tt0 = 0\n");
  POLKA_poly s2 = l.srule(s, 1, e.data(), empty.data(), r.data(), empty.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, s2, kept), "\tt0 = 1\n");
  // A priority: t0 over t2 blocks nothing while t0's clock is below 2.
  POLKA_poly s3 = l.srule(s, 1, e.data(), empty.data(), r.data(), empty.data(), &ok, kept.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(l.compare(s3, s2), 0);
  for (POLKA_poly x : {p, q, frozen, s, s1, s2, s3}) l.release(x);
}

TEST_P(Polka, InclusionIsAPartialOrder) {
  init_net(1);
  const std::vector<int32_t> e{1, 0};
  const std::vector<int32_t> empty{0};
  const std::vector<int32_t> r{1, 0};
  // [2,5] against the class reached from it through t0 itself: [0,3]... use
  // the clock space: {0} included in the clocks of [0,w[ grown by delays.
  POLKA_poly a = l.winitial(e.data());
  POLKA_poly b = l.winitial(e.data());
  EXPECT_TRUE(l.incl(a, b));
  EXPECT_TRUE(l.incl(b, a));
  EXPECT_EQ(l.compare(a, b), 0);
  const std::vector<int32_t> e3{1, 3};
  POLKA_poly c = l.winitial(e3.data());  // ]0,4[
  POLKA_poly s = l.sinitial(e3.data());  // {0}
  const std::vector<int32_t> n3{1, 3};
  int32_t ok = -1;
  const std::vector<int32_t> e13{2, 1, 3};
  POLKA_poly s13 = l.sinitial(e13.data());
  const std::vector<int32_t> r3{1, 3};
  POLKA_poly grown = l.srule(s13, 1, e13.data(), empty.data(), r3.data(), n3.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  POLKA_poly grown2 = l.srule(grown, 1, e13.data(), empty.data(), r3.data(), n3.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  // t1's clock after one firing of t3 is in ]0,4[, after two in ]0,8[.
  EXPECT_TRUE(l.incl(grown, grown2));
  EXPECT_FALSE(l.incl(grown2, grown));
  EXPECT_TRUE(l.incl(grown, grown));
  // Different dimensions are never included.
  EXPECT_FALSE(l.incl(c, s13));
  for (POLKA_poly x : {a, b, c, s, s13, grown, grown2}) l.release(x);
}

// A net without open bounds and no strictness asked for: the successors are
// built the short way, and a priority that needs a strict constraint turns
// a successor into a polyhedron that keeps strictness; the kinds compare and
// include each other as sets.
TEST_P(Polka, ClosedNetAndStrictPriority) {
  // t0 [2,5], t1 [0,w[, t2 [1,1].
  const std::vector<int32_t> lower{3, 3, 1, 2};
  const std::vector<int32_t> upper{3, 6, 0, 2};
  const std::vector<int32_t> e{2, 0, 2};
  const std::vector<int32_t> empty{0};
  const std::vector<int32_t> r{1, 2};
  const std::vector<int32_t> fresh{2, 1, 2};
  const std::vector<int32_t> next{3, 0, 1, 2};
  int32_t ok = -1;
  // Firing t2: t0 has [1,4] left, t1 and t2 start anew; the same text as
  // the net's polyhedra give when they keep strictness.
  const auto fire_t2 = [&](int32_t flag) {
    l.net_init(flag, lower.data(), upper.data(), 0, 0);
    for (const char* name : {"t0", "t1", "t2"}) l.send_tr(name);
    POLKA_poly from = l.winitial(e.data());
    POLKA_poly to = l.wrule(from, 1, e.data(), empty.data(), r.data(), fresh.data(), &ok);
    EXPECT_EQ(ok, 1);
    const std::string text = text_of(l, to, next);
    l.release(from);
    l.release(to);
    return text;
  };
  EXPECT_EQ(fire_t2(1), "\tt2 = 1\n\tt0 <= 4\n\tt1 >= 0\n\tt0 >= 1\n");
  EXPECT_EQ(fire_t2(0), fire_t2(1));
  l.net_init(0, lower.data(), upper.data(), 0, 0);
  for (const char* name : {"t0", "t1", "t2"}) l.send_tr(name);
  POLKA_poly s = l.sinitial(e.data());
  const std::vector<int32_t> again{1, 2};  // t2 starts anew
  const std::vector<int32_t> t0{1, 0};
  POLKA_poly plain = l.srule(s, 1, e.data(), empty.data(), r.data(), again.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  POLKA_poly strict = l.srule(s, 1, e.data(), empty.data(), r.data(), again.data(), &ok, t0.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, strict, e), "\tt0 = 1\n\tt2 = 0\n");
  EXPECT_EQ(l.compare(plain, strict), 0);
  EXPECT_TRUE(l.incl(plain, strict));
  EXPECT_TRUE(l.incl(strict, plain));
  // From the strict kind on: t2 fires again, t0's clock reaches 2.
  POLKA_poly later = l.srule(strict, 1, e.data(), empty.data(), r.data(), again.data(), &ok, empty.data());
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(text_of(l, later, e), "\tt0 = 2\n\tt2 = 0\n");
  EXPECT_FALSE(l.incl(later, plain));
  for (POLKA_poly x : {s, plain, strict, later}) l.release(x);
}

// A closed net keeps its firing-time polyhedra in a lighter form than one
// that asks for strictness; the class graphs of the two must agree class by
// class: the same text, and the same order between any two classes (the
// order decides the class store's shape). Five transitions, each on a place
// of its own, so every firing restarts the fired one: t0 [2,5], t1 [0,w[,
// t2 [1,1], t3 [0,4], t4 [3,3]; each is fired with every other running, and
// with the next one standing still.
TEST_P(Polka, LightAndStrictFiringTimesAgree) {
  const std::vector<int32_t> lower{5, 3, 1, 2, 1, 4};
  const std::vector<int32_t> upper{5, 6, 0, 2, 5, 4};
  const std::vector<int32_t> e{5, 0, 1, 2, 3, 4};
  const std::vector<int32_t> empty{0};
  const auto explore = [&](int32_t flag, std::vector<POLKA_poly>& classes) {
    l.net_init(flag, lower.data(), upper.data(), 0, 0);
    for (const char* name : {"t0", "t1", "t2", "t3", "t4"}) l.send_tr(name);
    classes.push_back(l.winitial(e.data()));
    std::vector<std::string> texts{text_of(l, classes[0], e)};
    for (std::size_t c = 0; c < classes.size() && classes.size() < 300; ++c) {
      for (int32_t step = 0; step < 10; ++step) {
        const int32_t k = step / 2;
        const std::vector<int32_t> fired{1, k};
        const std::vector<int32_t> still{1, (k + 1) % 5};
        const std::vector<int32_t>& f = step % 2 == 0 ? empty : still;
        int32_t ok = -1;
        POLKA_poly next = l.wrule(classes[c], k, e.data(), f.data(), fired.data(), fired.data(), &ok);
        if (ok == 0) continue;
        bool known = false;
        for (POLKA_poly old : classes) known = known || l.compare(next, old) == 0;
        if (known) {
          l.release(next);
          continue;
        }
        classes.push_back(next);
        texts.push_back(text_of(l, next, e));
      }
    }
    return texts;
  };
  std::vector<POLKA_poly> light;
  std::vector<POLKA_poly> strict;
  const std::vector<std::string> light_texts = explore(0, light);
  const std::vector<std::string> strict_texts = explore(1, strict);
  EXPECT_GT(light.size(), 20u);
  EXPECT_EQ(light_texts, strict_texts);
  ASSERT_EQ(light.size(), strict.size());
  const auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
  for (std::size_t a = 0; a < light.size(); ++a)
    for (std::size_t b = 0; b < light.size(); ++b)
      ASSERT_EQ(sign(l.compare(light[a], light[b])), sign(l.compare(strict[a], strict[b]))) << a << " " << b;
  for (POLKA_poly x : light) l.release(x);
  for (POLKA_poly x : strict) l.release(x);
}

TEST_P(Polka, EmptyNetAndGrid) {
  const std::vector<int32_t> zero{0};
  l.net_init(0, zero.data(), zero.data(), 0, 0);
  POLKA_poly p = l.winitial(zero.data());
  POLKA_poly q = l.sinitial(zero.data());
  EXPECT_EQ(l.compare(p, q), 0);
  EXPECT_EQ(text_of(l, p, zero), "");
  l.release(p);
  l.release(q);
  // A grid of 2: t3's ]0,4[ becomes [0,4].
  init_net(1, 2, 1);
  const std::vector<int32_t> e{1, 3};
  POLKA_poly g = l.winitial(e.data());
  EXPECT_EQ(text_of(l, g, e), "\tt3 <= 4\n\tt3 >= 0\n");
  l.release(g);
  init_net(1, 3, 2);
  const std::vector<int32_t> e0{1, 0};
  POLKA_poly h = l.winitial(e0.data());  // [2,5] on steps of 3/2: [3/2, 6]
  EXPECT_EQ(text_of(l, h, e0), "\tt0 <= 6\n\t2*t0 >= 3\n");
  l.release(h);
}

INSTANTIATE_TEST_SUITE_P(Builds, Polka, ::testing::Values("libpolkai", "libpolkal", "libpolkag"));

// The fixed-width builds refuse a coefficient that does not fit, through the
// failure hook and with status 1; the exact build keeps it.
TEST(PolkaWidth, CoefficientOutOfRange) {
  const auto run = [](const char* stem) {
    Library l = open_library(stem);
    const std::vector<int32_t> lower{1, 2000000001};
    const std::vector<int32_t> upper{1, 0};
    l.net_init(0, lower.data(), upper.data(), 0, 0);
    const std::vector<int32_t> e{1, 0};
    POLKA_poly p = l.winitial(e.data());
    // x >= 2e9 on steps of 3/2 is 2x >= 3999999999, beyond 32 bits.
    l.release(p);
    l.net_init(0, lower.data(), upper.data(), 3, 2);
    p = l.winitial(e.data());
    l.release(p);
    std::exit(0);
  };
  EXPECT_EXIT(run("libpolkai"), ::testing::ExitedWithCode(1),
              "libpolkai: coefficient out of range, consider -pk 3");
  EXPECT_EXIT(run("libpolkag"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
