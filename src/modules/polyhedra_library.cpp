/*
 * Loads one of three polyhedra libraries, binds its entries and hands it a net as integer codes.
 * The bounds are encoded first, then the library is taken from a per-process cache or loaded into
 * it, then it receives the net and the transition names. Bound and loading failures end in Bye,
 * while a failure the library reports itself arrives through an exported callback that exits the
 * process. That callback uses a stream pointer set by the latest load.
 */
#include "modules/polyhedra_library.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "modules/module_symbols.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"

namespace {
// Where a failure inside the library is reported: the run's error stream.
std::ostream* failure_stream = nullptr;
}  // namespace

// Called by the library on a failure of its own; ends the process.
extern "C" __attribute__((visibility("default"))) void vesk_polka_failure(const char* message) {
  // The pointer is null until a first library has been bound, hence the fallback. It is kept after
  // the load returns, so the stream must live as long as the library is in use.
  std::ostream& err = failure_stream != nullptr ? *failure_stream : std::cerr;
  err << (message != nullptr ? message : "libpolka: failure") << '\n';
  err.flush();
  // std::exit does not unwind the stack, so no exception has to cross the library's frames;
  // destructors of local objects do not run.
  std::exit(1);
}

namespace vesk::modules {

namespace {

[[noreturn]] void refuse(std::ostream& err, const std::string& message) {
  err << message << '\n';
  err.flush();
  throw Bye{};
}

[[noreturn]] void infinite_bound(std::ostream& err) {
  refuse(err, "infinite bound where the polyhedra library needs a finite one");
}

std::int32_t finite_code(TimeBound b) {
  // Adding one keeps 0 free for an absent upper bound and lets the sign tell an open zero from a
  // closed one: closed 0 is 1, open 0 is -1, closed 4 is 5 and open 4 is -5.
  const std::int32_t v = bound_value(b) + 1;
  return bound_is_open(b) ? -v : v;
}

template <class F>
void bind_entry(void* library, const char* name, F& cell, std::ostream& err) {
  ::dlerror();
  void* p = ::dlsym(library, name);
  // The loader's error is read before the address is judged, so its reason reaches the message
  // when there is one.
  if (const char* reason = ::dlerror()) refuse(err, std::string("cannot load libpolka*: ") + reason);
  // A symbol found at address 0 cannot be called.
  if (p == nullptr) refuse(err, "cannot load libpolka*");
  // The type comes from the cell alone, so the name and the cell passed in must belong to the same
  // function.
  cell = reinterpret_cast<F>(p);
}

// A library loaded and bound, with the entries that hand it a net.
struct BoundLibrary {
  decltype(&POLKA_send_tr) send_tr = nullptr;
  decltype(&POLKA_net_init) net_init = nullptr;
  PolyhedraEntries entries;
};

void* open_library(const char* file, std::ostream& err) {
  std::string reason;
  void* library = open_shared_object(file, reason);
  if (library == nullptr) refuse(err, "cannot load libpolka*: " + reason);
  return library;
}

// Each library is loaded and bound once per process (by -pk); what it is
// handed is the net of each call.
const BoundLibrary& bound_library(std::int32_t int_size, std::ostream& err) {
  static std::optional<BoundLibrary> libraries[3];
  // Any size other than 1 or 2 shares the last slot, matching the default case in the choice of
  // file name.
  std::optional<BoundLibrary>& slot = libraries[int_size == 1 ? 0 : int_size == 2 ? 1 : 2];
  if (slot) return *slot;
  void* library = open_library(polyhedra_library_file(int_size), err);
  // The entries are gathered in a local and stored only when all are bound. A refusal on the way
  // throws and leaves the slot empty, so a later call starts again.
  BoundLibrary b;
  bind_entry(library, "POLKA_send_tr", b.send_tr, err);
  bind_entry(library, "POLKA_net_init", b.net_init, err);
  bind_entry(library, "POLKA_winitial", b.entries.winitial, err);
  bind_entry(library, "POLKA_sinitial", b.entries.sinitial, err);
  bind_entry(library, "POLKA_wrule", b.entries.wrule, err);
  bind_entry(library, "POLKA_srule", b.entries.srule, err);
  bind_entry(library, "POLKA_poly_free", b.entries.poly_free, err);
  bind_entry(library, "POLKA_print_ineqs", b.entries.print_ineqs, err);
  bind_entry(library, "POLKA_poly_compare", b.entries.poly_compare, err);
  bind_entry(library, "POLKA_poly_incl", b.entries.poly_incl, err);
  slot = b;
  return *slot;
}

}  // namespace

std::int32_t polyhedra_lower_code(TimeBound lower) {
  if (is_infinite_bound(lower)) throw BoundOverflow{};
  return finite_code(lower);
}

std::int32_t polyhedra_upper_code(const TimeInterval& interval) {
  // Plus infinity is accepted here as no upper bound, so it must be tested before the general
  // check for infinite bounds, which raises.
  if (!interval.upper || is_plus_infinity(*interval.upper)) return 0;
  if (is_infinite_bound(*interval.upper)) throw BoundOverflow{};
  return finite_code(*interval.upper);
}

std::vector<std::int32_t> polyhedra_lower_codes(const Net& net) {
  // The braces make one element holding the count, not that many zeros. For intervals [1,3] and
  // [2,w[ the lower codes are {2, 2, 3} and the upper codes {2, 4, 0}.
  std::vector<std::int32_t> codes{static_cast<std::int32_t>(net.intervals.size())};
  for (const TimeInterval& i : net.intervals) codes.push_back(polyhedra_lower_code(i.lower));
  return codes;
}

std::vector<std::int32_t> polyhedra_upper_codes(const Net& net) {
  std::vector<std::int32_t> codes{static_cast<std::int32_t>(net.intervals.size())};
  for (const TimeInterval& i : net.intervals) codes.push_back(polyhedra_upper_code(i));
  return codes;
}

const char* polyhedra_library_file(std::int32_t int_size) {
  switch (int_size) {
    case 1: return "libpolkai.so";
    case 2: return "libpolkal.so";
    default: return "libpolkag.so";
  }
}

std::int32_t polyhedra_net_flag(const options::OptionCells& cells) {
  return !cells.closed_intervals || cells.priority_net ? 1 : 0;
}

const PolyhedraEntries& load_polyhedra_library(const Net& net, const options::OptionCells& cells,
                                               std::ostream& err) {
  std::vector<std::int32_t> lower;
  std::vector<std::int32_t> upper;
  // Encoding comes before loading, so a bound that cannot be encoded ends the run without opening
  // a library.
  try {
    lower = polyhedra_lower_codes(net);
    upper = polyhedra_upper_codes(net);
  } catch (const BoundOverflow&) {
    infinite_bound(err);
  }
  const BoundLibrary& library = bound_library(cells.polyhedra_int_size, err);
  // Set before the first call into the library, so that a failure during initialisation already
  // goes to this run's stream.
  failure_stream = &err;
  library.net_init(polyhedra_net_flag(cells), lower.data(), upper.data(), cells.grid.numerator,
                   cells.grid.denominator);
  // The names follow the initialisation in net order, the same order as the codes after their
  // leading count.
  for (const std::string& name : net.transition_names) library.send_tr(name.c_str());
  // The reference points into the process-wide cache, so it stays valid after this call, and a
  // later net with the same library gets the same entries.
  return library.entries;
}

}  // namespace vesk::modules
