#pragma once
// The polyhedra library of the stopwatch constructions, loaded at run time
// (libpolkai.so, libpolkal.so or libpolkag.so by -pk), its entry points
// bound once, typed, and the library given the net before any class is made.
#include <cstdint>
#include <ostream>
#include <vector>

#include "net/time_bound.hpp"
#include "polka/polka.h"

namespace vesk {
struct Net;
}
namespace vesk::options {
struct OptionCells;
}

namespace vesk::modules {

// The entries used after initialisation.
struct PolyhedraEntries {
  decltype(&POLKA_winitial) winitial = nullptr;
  decltype(&POLKA_sinitial) sinitial = nullptr;
  decltype(&POLKA_wrule) wrule = nullptr;
  decltype(&POLKA_srule) srule = nullptr;
  decltype(&POLKA_poly_free) poly_free = nullptr;
  decltype(&POLKA_print_ineqs) print_ineqs = nullptr;
  decltype(&POLKA_poly_compare) poly_compare = nullptr;
  decltype(&POLKA_poly_incl) poly_incl = nullptr;
};

// A bound as the library receives it: v + 1 closed, -(v + 1) open; an absent
// (infinite) upper bound is 0. Raises BoundOverflow for an infinite lower bound.
std::int32_t polyhedra_lower_code(TimeBound lower);
std::int32_t polyhedra_upper_code(const TimeInterval& interval);

// [n, code of transition 0, ...].
std::vector<std::int32_t> polyhedra_lower_codes(const Net& net);
std::vector<std::int32_t> polyhedra_upper_codes(const Net& net);

// "libpolkai.so", "libpolkal.so" (the default, -pk 2) or "libpolkag.so".
const char* polyhedra_library_file(std::int32_t int_size);

// 1 when the net has an open endpoint or priorities (strict constraints).
std::int32_t polyhedra_net_flag(const options::OptionCells& cells);

// Loads and binds the library, then hands it the intervals, the -grid pair
// and the transition names. A library that cannot be loaded or bound is
// reported on `err` ("cannot load libpolka*: ...") and ends the run (Bye).
// Each library is bound once per process; every call hands it the net of
// that call (a process that runs several nets, as a fuzz target does, gets
// each one's library and settings).
const PolyhedraEntries& load_polyhedra_library(const Net& net, const options::OptionCells& cells,
                                               std::ostream& err);

}  // namespace vesk::modules
