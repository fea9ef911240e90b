#include "lts/output_driver.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace vesk::lts {
namespace {

struct Streams {
  std::ostringstream output, digest, error;
  std::string calls;
  bool bye = false;
};

void drive(Streams& r, options::OptionCells& o, ExplorationOutcome outcome) {
  const OutputStreams streams{&r.output, &r.digest, &r.error};
  auto report = [&](std::ostream& stream, report::ReportHeading heading, std::int32_t verbosity) {
    stream << "[report " << (heading == report::ReportHeading::with ? "titled" : "untitled") << ' '
           << verbosity << "]";
  };
  try {
    write_transition_system(lts_settings(o), outcome, streams, report);
  } catch (const Bye&) {
    r.bye = true;
  }
}

options::OptionCells cells(options::OutputKind kind, const char* family = "-R") {
  options::OptionCells o = options::init_option_cells();
  o.output_kind = kind;
  o.mode_family = family;
  return o;
}

TEST(OutputDriver, TextKindsWriteTheReport) {
  for (auto [kind, want] : {std::pair{options::OutputKind::verbose, "[report titled 1]"},
                            std::pair{options::OutputKind::digest_only, "[report titled 0]"},
                            std::pair{options::OutputKind::alt, ""}}) {
    Streams r;
    auto o = cells(kind);
    drive(r, o, {});
    EXPECT_EQ(r.output.str(), want);
    EXPECT_FALSE(r.bye);
    EXPECT_EQ(o.sp_encoding, -1);  // the driver itself resolves only for LTS kinds
  }
}

TEST(OutputDriver, RefusedOutcomeReportsOnTheDigestStream) {
  Streams r;
  auto o = cells(options::OutputKind::aut);
  drive(r, o, {OutcomeKind::limit});
  EXPECT_TRUE(r.bye);
  EXPECT_EQ(r.error.str(), "could not build lts, check error log for details\n");
  EXPECT_EQ(r.digest.str(), "[report untitled 1]");
  EXPECT_EQ(r.output.str(), "");

  Streams k;
  auto ko = cells(options::OutputKind::ktz);
  drive(k, ko, {OutcomeKind::quasi_live});
  EXPECT_EQ(k.error.str(), "could not build kts, check error log for details\n");
}

TEST(OutputDriver, UnboundedCoverabilityWithStateProperties) {
  Streams r;
  auto o = cells(options::OutputKind::mec, "-C");  // .mec defaults to state properties
  drive(r, o, {OutcomeKind::unbounded});
  EXPECT_FALSE(r.bye);
  EXPECT_EQ(r.output.str(), "net is unbounded, cannot print state properties\n");
  EXPECT_EQ(lts_settings(o).encodings.state_encoding, 1);  // resolved for the run, once
}

// Every format is written by the writers of the graph (graph_writers.hpp);
// an output step handed none has no graph to write.
TEST(OutputDriver, FormatsWithoutGraphWritersAreAnInternalError) {
  for (auto kind : {options::OutputKind::aut, options::OutputKind::mec, options::OutputKind::bcg,
                    options::OutputKind::ktz}) {
    Streams r;
    auto o = cells(kind);
    EXPECT_THROW(drive(r, o, {}), InternalError);
    EXPECT_EQ(r.error.str(), "");
  }
}

// A store's writers replace the formats they can write; a writer failure
// removes the half-written file and ends like a refused outcome.
struct FailingMec : UnbuiltLtsWriters {
  std::string* seen;
  void write_mec(const ResolvedPropertyEncodings& e) {
    *seen = "sp=" + std::to_string(e.state_encoding);
    throw LtsWriteError{"illegal mec name: 1x"};
  }
};

TEST(OutputDriver, WriterFailureRemovesTheFile) {
  const std::string name = ::testing::TempDir() + "vesk_output_driver.mec";
  { std::ofstream(name) << "partial"; }
  Streams r;
  auto o = cells(options::OutputKind::mec);
  o.output_file_name = name;
  std::string seen;
  FailingMec writers;
  writers.seen = &seen;
  const OutputStreams streams{&r.output, &r.digest, &r.error};
  auto report = [&](std::ostream& stream, report::ReportHeading, std::int32_t) { stream << "[report]"; };
  EXPECT_THROW(write_transition_system(lts_settings(o), {}, streams, report, writers), Bye);
  EXPECT_EQ(seen, "sp=1");
  EXPECT_EQ(r.error.str(), "illegal mec name: 1x\n");
  EXPECT_EQ(r.digest.str(), "[report]");
  EXPECT_FALSE(std::ifstream(name).good());
}

// Any other failure of a writer, memory running out above all, travels on
// to the top level, which reports it; the half-written file goes all the same.
template <class Failure>
struct FailingAut : UnbuiltLtsWriters {
  const std::string* name;
  void write_aut(const ResolvedPropertyEncodings&) {
    std::ofstream(*name) << "des(0,2,1)\n";
    throw Failure();
  }
};

TEST(OutputDriver, EveryWriterFailureRemovesTheFile) {
  const std::string name = ::testing::TempDir() + "vesk_output_driver.aut";
  auto run = [&](auto writers) {
    Streams r;
    auto o = cells(options::OutputKind::aut);
    o.output_file_name = name;
    writers.name = &name;
    const OutputStreams streams{&r.output, &r.digest, &r.error};
    auto report = [&](std::ostream& stream, report::ReportHeading, std::int32_t) { stream << "[report]"; };
    write_transition_system(lts_settings(o), {}, streams, report, writers);
  };
  EXPECT_THROW(run(FailingAut<std::bad_alloc>{}), std::bad_alloc);
  EXPECT_FALSE(std::ifstream(name).good());
  EXPECT_THROW(run(FailingAut<OutOfMemory>{}), OutOfMemory);
  EXPECT_FALSE(std::ifstream(name).good());
}

// A construction that ended on an unexpected failure still gets its report
// (the run's end status says it failed).
TEST(OutputDriver, UnexpectedFailureStillGetsItsReport) {
  Streams r;
  auto o = cells(options::OutputKind::verbose);
  drive(r, o, ExplorationOutcome{OutcomeKind::other});
  EXPECT_EQ(r.output.str(), "[report titled 1]");
  EXPECT_FALSE(r.bye);
}

}  // namespace
}  // namespace vesk::lts
