// vesk's binding of the polyhedra libraries: bound once per process, each
// is handed the net and settings of every call, so that a process that
// runs several nets (a fuzz target) runs each with its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "modules/polyhedra_library.hpp"
#include "net/prepare/prepare.hpp"
#include "options/option_cells.hpp"
#include "readers/read_net.hpp"

namespace {

using namespace vesk;

Net prepared(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream err;
  ParsedNet parsed = readers::read_input_net(*readers::notation_from_name("net"), in, "binding.net", err);
  NetFlags flags;
  return prepare_net(parsed, PrepareOptions{}, flags, err);
}

std::string initial_text(const modules::PolyhedraEntries& library) {
  const std::vector<std::int32_t> enabled{1, 0};
  POLKA_poly p = library.winitial(enabled.data());
  std::vector<char> buffer(256);
  const std::int32_t n =
      library.print_ineqs(buffer.data(), static_cast<std::int32_t>(buffer.size()), " ", p, enabled.data());
  library.poly_free(p);
  return n < 0 ? "?" : std::string(buffer.data(), static_cast<std::size_t>(n));
}

TEST(PolyhedraBinding, EachCallHandsItsNetAndLibrary) {
  std::ostringstream err;
  options::OptionCells cells = options::init_option_cells();
  const Net first = prepared("tr a [1,2] p -> p\npl p (1)\n");
  const Net second = prepared("tr b [0,3] p -> p\npl p (1)\n");
  const modules::PolyhedraEntries& wide = modules::load_polyhedra_library(first, cells, err);
  EXPECT_EQ(initial_text(wide), " a <= 2\n a >= 1\n");
  cells.polyhedra_int_size = 1;
  const modules::PolyhedraEntries& narrow = modules::load_polyhedra_library(second, cells, err);
  EXPECT_NE(narrow.winitial, wide.winitial);
  EXPECT_EQ(initial_text(narrow), " b <= 3\n b >= 0\n");
  cells.polyhedra_int_size = 2;
  EXPECT_EQ(initial_text(modules::load_polyhedra_library(second, cells, err)), " b <= 3\n b >= 0\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
