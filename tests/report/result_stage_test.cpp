/*
 * Checks the last stage of an analysis: whether liveness flags are needed, what is written at the
 * end, and whether the run counts as failed. The gate looks at the exploration outcome together
 * with the report settings. Finishing writes to the given streams and hands the liveness time back
 * to the caller, while the run's end is derived from the outcome alone.
 */
#include "driver/result_stage.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "graph/test_graph.hpp"
#include "net/net.hpp"

namespace vesk::driver {
namespace {

struct Gate {
  options::OutputKind kind;
  bool liveness, digest;
  OutcomeKind outcome;
  bool wanted;
};

TEST(ResultStage, LivenessGate) {
  using K = options::OutputKind;
  // Flags are wanted only after a completed construction with liveness on. The aut and alt rows
  // need the digest as well, since an aut run without it prints nothing that could use them;
  // digest_only wants them even with the digest off.
  const Gate cases[] = {
      {K::verbose, true, true, OutcomeKind::completed, true},
      {K::digest_only, true, false, OutcomeKind::completed, true},
      {K::verbose, false, true, OutcomeKind::completed, false},
      {K::verbose, true, true, OutcomeKind::limit, false},
      {K::verbose, true, true, OutcomeKind::unbounded, false},
      {K::aut, true, true, OutcomeKind::completed, true},
      {K::aut, true, false, OutcomeKind::completed, false},
      {K::alt, true, true, OutcomeKind::completed, true},
      {K::ktz, false, true, OutcomeKind::completed, false},
  };
  for (const Gate& c : cases) {
    options::OptionCells o = options::init_option_cells();
    o.output_kind = c.kind;
    o.liveness = c.liveness;
    o.digest = c.digest;
    ExplorationOutcome outcome;
    outcome.kind = c.outcome;
    EXPECT_EQ(liveness_flags_wanted(outcome, report::report_settings(o)), c.wanted)
        << static_cast<int>(c.kind);
  }
}

TEST(ResultStage, FinishWritesTheLivenessTimeEvenWithoutFlags) {
  Net net;
  net.net_name = "n";
  net.transition_names = {"t"};
  testing::TestGraph g(1);
  g.nodes[0].component = 0;
  options::OptionCells o = options::init_option_cells();
  o.output_kind = options::OutputKind::verbose;
  o.mode_family = "-R";
  o.liveness = false;
  std::ostringstream out, digest, error;
  ConstructionSummary summary;
  summary.state_count = 1;
  summary.component_count = 1;
  std::string liveness_time;
  finish_analysis(net, report::report_settings(o), lts::OutputStreams{&out, &digest, &error}, g, 0u, summary,
                  liveness_time);
  // A measured time varies, so only its shape is checked: six characters ending in s, as in
  // 0.001s. It does not appear in the main output, which holds just the closing title.
  EXPECT_EQ(liveness_time.size(), 6u);
  EXPECT_EQ(liveness_time.back(), 's');
  EXPECT_EQ(out.str(), "\nANALYSIS COMPLETED ---------------------------------------------- \n\n");
  EXPECT_NE(digest.str().find("possibly live"), std::string::npos);
}

// A construction that ended on an unexpected failure must not end the run
// as a success.
TEST(ResultStage, UnexpectedFailureEndsTheRunFailed) {
  EXPECT_EQ(run_end(ExplorationOutcome{OutcomeKind::other}), RunEnd::construction_failed);
  // Hitting a limit leaves a partial enumeration but still ends the run normally.
  EXPECT_EQ(run_end(ExplorationOutcome{OutcomeKind::limit}), RunEnd::normal);
  EXPECT_EQ(run_end(ExplorationOutcome{}), RunEnd::normal);
}

}  // namespace
}  // namespace vesk::driver
