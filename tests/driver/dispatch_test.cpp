/*
 * Calls run_analysis on an empty net with two mode families it does not run, and checks which
 * exception and which text each one gives.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "driver/driver.hpp"
#include "net/failures.hpp"
#include "net/net.hpp"
#include "options/option_cells.hpp"

namespace vesk::driver {
namespace {

TEST(Dispatch, UnknownFamilyIsAnInternalErrorAndUnbuiltModesAreRefused) {
  const Net net;
  std::ostringstream out, digest, err;
  const RunStreams streams{&out, &digest, &err};
  options::OptionCells options = options::init_option_cells();
  options.mode_family = "-?";
  EXPECT_THROW(run_analysis(net, options, streams), InternalError);
  // The internal error leaves all three streams empty, so the text compared below comes from the
  // refusal alone.
  EXPECT_EQ(out.str() + digest.str() + err.str(), "");

  options.mode_family = "-W";
  options.mode_flag = "-W";
  EXPECT_THROW(run_analysis(net, options, streams), Bye);
  EXPECT_EQ(err.str(), "mode -W not implemented\n");
}

}  // namespace
}  // namespace vesk::driver
