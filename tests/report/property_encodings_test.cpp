/*
 * Checks how encodings left unset are filled from the defaults of an output kind, while those
 * already given are kept. The result is written back into the options and also returned. The wait
 * encoding depends on timing too: with the ktz defaults it becomes 1 for a timed run and 0 for an
 * untimed one.
 */
#include "report/property_encodings.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// sp, tp and wp are the state, transition and wait encodings expected after resolution.
struct Case {
  const char* what;
  PropertyEncodingOptions given;
  EncodingDefaults defaults;
  std::int32_t sp, tp, wp;
};

TEST(PropertyEncodings, UnsetCellsTakeTheOutputsDefaults) {
  PropertyEncodingOptions timed;
  timed.untimed = false;
  PropertyEncodingOptions untimed_wp1;
  untimed_wp1.wait_encoding = 1;
  PropertyEncodingOptions sp0;
  sp0.state_encoding = 0;
  PropertyEncodingOptions sp3;
  sp3.state_encoding = 3;
  const Case cases[] = {
      {"aut, timed", timed, aut_encoding_defaults, 0, 1, 0},
      {"ktz, timed", timed, ktz_encoding_defaults, 1, 1, 1},
      {"ktz, untimed", {}, ktz_encoding_defaults, 1, 1, 0},
      {"-wp 1 kept on untimed", untimed_wp1, ktz_encoding_defaults, 1, 1, 1},
      {"-sp 0 kept for mec", sp0, mec_encoding_defaults, 0, 1, 0},
      {"-sp 3 kept for report", sp3, report_encoding_defaults, 3, 1, 0},
  };
  for (const Case& c : cases) {
    // Resolution writes into its argument, so it works on a copy.
    PropertyEncodingOptions o = c.given;
    const ResolvedPropertyEncodings r = resolve_property_encodings(o, c.defaults);
    EXPECT_EQ(o.state_encoding, c.sp) << c.what;
    EXPECT_EQ(o.transition_encoding, c.tp) << c.what;
    EXPECT_EQ(o.wait_encoding, c.wp) << c.what;
    EXPECT_EQ(r.state_encoding, c.sp) << c.what;
    EXPECT_EQ(r.wait_props, c.wp == 1) << c.what;
  }
}

// The first call fills the cells, so the second finds nothing unset and its report defaults have
// no effect; the ktz wait encoding survives.
TEST(PropertyEncodings, FirstResolutionDecides) {
  PropertyEncodingOptions o;
  o.untimed = false;
  o.labelled_states = true;
  resolve_property_encodings(o, ktz_encoding_defaults);
  const ResolvedPropertyEncodings r = resolve_property_encodings(o, report_encoding_defaults);
  EXPECT_TRUE(r.wait_props);
  EXPECT_EQ(r.state_encoding, 1);
  EXPECT_TRUE(r.labelled_states);
  EXPECT_FALSE(r.labelled_transitions);
}

}  // namespace
}  // namespace vesk
