#pragma once
// The class-tree order and inclusion of stopwatch classes, whose time part
// is a polyhedron of the polyhedra library: the class store's `Domains`
// policy. A stopwatch class keeps its handle in its two key words; the hash
// is 0 for every class, so the library's order decides.
#include <cstdint>
#include <cstring>
#include <span>

#include "explore/classes/class_graph.hpp"
#include "explore/classes/firing_domain.hpp"
#include "modules/polyhedra_library.hpp"

namespace vesk::stopwatch {

// The handle as the two words stored with a class.
struct HandleWords {
  std::int32_t words[2] = {0, 0};
  explicit HandleWords(POLKA_poly p) {
    static_assert(sizeof(p) == sizeof(words));
    std::memcpy(words, &p, sizeof(p));
  }
  std::span<const std::int32_t> span() const { return words; }
};

inline POLKA_poly handle_of(std::span<const std::int32_t> words) {
  POLKA_poly p = nullptr;
  if (words.size() == 2) std::memcpy(&p, words.data(), sizeof(p));
  return p;
}

// The bound library entries of the run, set once before a stopwatch store
// is built (the store's policy is static).
const modules::PolyhedraEntries*& polyhedra_entries();

struct PolyhedronDomains {
  static int order(const classes::PackedDomain& stored, const classes::PackedDomain& candidate) {
    const auto compare = polyhedra_entries()->poly_compare;
    if (compare == nullptr) return 0;
    // The library compares the candidate with the stored polyhedron.
    const std::int32_t c = compare(handle_of(candidate.keys), handle_of(stored.keys));
    return c < 0 ? 1 : c > 0 ? -1 : 0;
  }
  static bool includes(const classes::PackedDomain& outer, const classes::PackedDomain& inner) {
    const auto incl = polyhedra_entries()->poly_incl;
    if (incl == nullptr) return true;
    return incl(handle_of(inner.keys), handle_of(outer.keys)) != 0;
  }
  static classes::PackedDomain stored(const classes::ClassGraph& g, classes::ClassIndex s) {
    return classes::PackedDomain{0, {}, g.domain_words(s), g.transitions(s)};
  }
};

}  // namespace vesk::stopwatch
