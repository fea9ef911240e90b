#include "cli/dispatch.hpp"

#include <array>
#include <dlfcn.h>
#include <string>

#include "cli/mode.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/family_traits.hpp"

namespace vesk::cli {

namespace {

// ---- SEAM: the polyhedra library ----------------------------------------------
// Stands in for the loadable-module interfaces' `load_polyhedra_library` until
// that module exists. The stopwatch constructions are not built yet, so a
// library that loads still cannot serve a run: the mode is then refused as
// the stopwatch road refuses a mode it does not support.
constexpr std::array<const char*, 10> polyhedra_entry_points{
    "POLKA_send_tr", "POLKA_net_init",  "POLKA_winitial",    "POLKA_sinitial",     "POLKA_wrule",
    "POLKA_srule",   "POLKA_poly_free", "POLKA_print_ineqs", "POLKA_poly_compare", "POLKA_poly_incl"};

const char* polyhedra_library_name(std::int32_t int_size) {
  switch (int_size) {
    case 1: return "libpolkai.so";
    case 2: return "libpolkal.so";
    default: return "libpolkag.so";
  }
}

[[noreturn]] void refuse(std::ostream& err, const std::string& message) {
  err << message << '\n';
  err.flush();
  throw Bye{};
}

void load_polyhedra_library(const options::OptionCells& cells, std::ostream& err) {
  void* library = ::dlopen(polyhedra_library_name(cells.polyhedra_int_size), RTLD_LAZY);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    refuse(err, std::string("cannot load libpolka*: ") + (reason != nullptr ? reason : "???"));
  }
  for (const char* entry : polyhedra_entry_points)
    if (::dlsym(library, entry) == nullptr) refuse(err, "cannot load libpolka*");
}

driver::RunEnd run_stopwatch_road(const Net& net, const options::OptionCells& cells,
                                  const driver::RunStreams& streams) {
  load_polyhedra_library(cells, *streams.error);
  if (options::family_traits(cells.mode_family).stopwatch_road)
    return driver::run_analysis(net, cells, streams);
  refuse(*streams.error, "stopwatch arcs not supported in mode " + cells.mode_flag + ", consider -sw");
}
// ---- end of SEAM ----------------------------------------------------------------

}  // namespace

driver::RunEnd analyse_net(const Net& net, options::OptionCells& cells, const driver::RunStreams& streams) {
  if (!cells.explore) return driver::run_reachability_mode(net, cells, streams);
  resolve_mode(net.intervals, net.transition_names, cells, *streams.error);
  adjust_for_dispatch(cells);
  if (cells.use_polyhedra) return run_stopwatch_road(net, cells, streams);
  return driver::run_analysis(net, cells, streams);
}

}  // namespace vesk::cli
