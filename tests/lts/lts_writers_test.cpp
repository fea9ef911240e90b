// The four writers over a small stored graph whose states are classes
// (markings with the transitions of each class), through the output step's
// writer set.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph/test_graph.hpp"
#include "lts/bcg_bridge.hpp"
#include "lts/graph_writers.hpp"
#include "lts/ktz_writer.hpp"
#include "lts/output_driver.hpp"
#include "net/net.hpp"

namespace vesk::lts {
namespace {

using vesk::testing::TestGraph;

// Adds what the state properties read: a marking and the enabled transitions of each state. Both
// vectors are indexed by state, so they need an entry for each state visited before a writer runs.
struct ClassTestGraph : TestGraph {
  using TestGraph::TestGraph;
  std::vector<SparseMarking> markings;
  std::vector<std::vector<std::int32_t>> enabled;
  SparseMarkingView marking(State s) const { return markings[s]; }
  std::span<const std::int32_t> transitions(State s) const { return enabled[s]; }
};

using TestProperties = MarkingStateProperties<ClassTestGraph>;
static_assert(LtsStateProperties<TestProperties, ClassTestGraph>);
static_assert(SingleLabelEdges<TestProperties, ClassTestGraph>);

// Places p, q; t0 without deadline, t1 in [1,2]. State 0 (p, q*2) enables
// both and reaches 1 by each; state 1 (empty) enables t0 to 0, and fired t1
// without a successor; state 2 is not reachable.
struct Fixture {
  Net net;
  ClassTestGraph graph{3};
  // The settings outlive a run: run() resets five fields, and whatever else a test changes stays
  // in force for its later runs.
  LtsSettings settings;
  Fixture() {
    net.net_name = "n";
    net.place_names = {"p", "q"};
    net.transition_names = {"t0", "t1"};
    // Whether an interval is unbounded above decides the wait loop: state 1 enables only t0 and
    // gets one, state 0 also enables t1 and gets none.
    net.intervals = {TimeInterval{}, TimeInterval{closed_zero, closed_zero}};
    // Entries here are place then tokens, so {1, 2} is two tokens in q, the reverse of the
    // value-first pairs an IndexEntry holds.
    graph.markings = {{{0, 1}, {1, 2}}, {}, {{0, 1}}};
    graph.enabled = {{0, 1}, {0}, {0}};
    graph.edge(0, 0, 1);
    graph.edge(0, 1, 1);
    graph.edge(1, 0, 0);
    graph.edge(1, 1, TestGraph::no_successor);
    graph.edge(2, 0, 0);
    // One component number for all, which the ktz output shows as scc 3 at both reachable states.
    for (auto& n : graph.nodes) n.component = 3;
    settings.encodings.untimed = false;
    settings.bounded_net = false;
  }

  // Runs the output step of `kind` with the given -sp, -tp, -wp; returns
  // the output stream's text.
  std::string run(options::OutputKind kind, std::int32_t sp, std::int32_t tp, std::int32_t wp,
                  const std::string& file = "") {
    settings.output_kind = kind;
    settings.output_file_name = file;
    settings.encodings.state_encoding = sp;
    settings.encodings.transition_encoding = tp;
    settings.encodings.wait_encoding = wp;
    const TestProperties properties(net, graph, {}, false);
    std::ostringstream output, digest, error;
    auto report = [&](std::ostream& stream, report::ReportHeading, std::int32_t) { stream << "[report]"; };
    // 0u is the root and {2, 3} the counts of states reached and of edges with a successor;
    // unreachable state 2 and the fired t1 of state 1 are left out of them.
    write_transition_system(settings, {}, OutputStreams{&output, &digest, &error}, report,
                            graph_writers(net, settings, {}, output, graph, 0u, properties, {2, 3}));
    return output.str();
  }
};

TEST(LtsWriters, AutLinesAndHeader) {
  Fixture f;
  EXPECT_EQ(f.run(options::OutputKind::aut, 0, 1, 0),
            "des(0,3,2)\n(0,\"t0\",1)\n(0,\"t1\",1)\n(1,\"t0\",0)\n");
  // State properties: the loop and the prefix only where the list is not
  // empty; the wait loop only for the class whose transitions have no
  // deadline; the header counts both.
  EXPECT_EQ(f.run(options::OutputKind::aut, 2, 1, 1),
            "des(0,5,2)\n"
            "(0,\"S.`p` S.`q`*2\",0)\n(0,\"E.`t0`\",1)\n(0,\"E.`t1`\",1)\n"
            "(1,\"*\",1)\n(1,\"t0\",0)\n");
  // Encoding 3 lists q for 2 and again for 1. With transition encoding 0 the edges read i, without
  // E. even beside state properties. One loop plus three edges makes 4.
  EXPECT_EQ(f.run(options::OutputKind::aut, 3, 0, 0),
            "des(0,4,2)\n(0,\"S.`p` S.`q`*2 S.`q`\",0)\n(0,\"i\",1)\n(0,\"i\",1)\n(1,\"i\",0)\n");
  // An untimed net lets every state wait; one without any unbounded
  // interval none.
  f.settings.encodings.untimed = true;
  EXPECT_EQ(f.run(options::OutputKind::aut, 0, 1, 1),
            "des(0,5,2)\n(0,\"*\",0)\n(0,\"t0\",1)\n(0,\"t1\",1)\n(1,\"*\",1)\n(1,\"t0\",0)\n");
  f.settings.encodings.untimed = false;
  // This setting wins over the intervals: state 1 has no wait loop here although its t0 has no
  // deadline.
  f.settings.bounded_net = true;
  EXPECT_EQ(f.run(options::OutputKind::aut, 0, 1, 1),
            "des(0,3,2)\n(0,\"t0\",1)\n(0,\"t1\",1)\n(1,\"t0\",0)\n");
}

TEST(LtsWriters, MecBlocks) {
  Fixture f;
  // Edges are numbered through the whole output, so those of state 1 start at 2. Its wait loop
  // comes first as __, the mec spelling of _. The empty marking of state 1 leaves its line without
  // a property.
  EXPECT_EQ(f.run(options::OutputKind::mec, 2, 1, 1),
            "transition_system n < width = 0 >;\n"
            "0 < property = (p, q_2) >  |-\n"
            "\t0 -> 1 < property = t0 > ,\n"
            "\t1 -> 1 < property = t1 > ;\n"
            "1 |-\n"
            "\t2 -> 1 < property = __ > ,\n"
            "\t3 -> 0 < property = t0 > ;\n"
            "< initial = { 0 } >.\n");
  // A state without successors still writes its block, with a lone semicolon. The mec text carries
  // no counts, so the fixed {2, 3} does not matter here.
  f.graph.nodes[1].edges.clear();
  EXPECT_EQ(
      f.run(options::OutputKind::mec, 0, 0, 0),
      "transition_system n < width = 0 >;\n0 |-\n\t0 -> 1,\n\t1 -> 1;\n1 |-\n\t;\n< initial = { 0 } >.\n");
}

TEST(LtsWriters, RefusedNamesEndTheOutput) {
  Fixture f;
  // The braces come off first, leaving 1p, which mec refuses because a name may not begin with a
  // digit.
  f.net.place_names = {"{1p}", "q"};
  const std::string file = ::testing::TempDir() + "vesk_lts_writers.mec";
  std::ostringstream output, digest, error;
  f.settings.output_kind = options::OutputKind::mec;
  f.settings.output_file_name = file;
  { std::ofstream(file) << "partial"; }
  const TestProperties properties(f.net, f.graph, {}, false);
  auto report = [&](std::ostream& stream, report::ReportHeading, std::int32_t) { stream << "[report]"; };
  EXPECT_THROW(
      write_transition_system(f.settings, {}, OutputStreams{&output, &digest, &error}, report,
                              graph_writers(f.net, f.settings, {}, output, f.graph, 0u, properties, {2, 3})),
      Bye);
  EXPECT_EQ(error.str(), "illegal mec name: 1p\n");
  EXPECT_EQ(digest.str(), "[report]");
  // What was written stays written on a stream, ended by the last line.
  EXPECT_EQ(output.str(), "transition_system n < width = 0 >;\n0< initial = { 0 } >.\n");
  // The writers wrote to output, so the file held just the partial text made above; its removal is
  // the output step's work.
  EXPECT_FALSE(std::filesystem::exists(file));
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LtsWriters, BcgEdgesThroughTheBridge) {
  Fixture f;
  const std::string file = ::testing::TempDir() + "vesk_lts_writers.bcg";
  f.run(options::OutputKind::bcg, 1, 1, 1, file);
  // State encoding 1 drops q's count. The T. prefix marks the edges of state 0 alone, as its
  // property list is not empty. The last line counts one loop, three edges and one wait: 5.
  EXPECT_EQ(read_file(file),
            "bcg stand-in 1\ncreator vesk 2.6.7\n"
            "0 0 S.`p` S.`q`\n0 1 T.`t0`\n0 1 T.`t1`\n1 1 *\n1 0 t0\nend 5\n");
  std::filesystem::remove(file);
}

TEST(BcgBridge, StandardOutputGoesThroughATemporaryFile) {
  // A directory of its own makes its being empty or not depend on the bridge's temporary file
  // alone.
  const std::string dir = ::testing::TempDir() + "vesk_bcg_tmp";
  std::filesystem::create_directories(dir);
  ::setenv("TMPDIR", dir.c_str(), 1);
  std::ostringstream out;
  {
    BcgBridge bridge;
    bridge.open("", out);
    bridge.edge(0, "a", 1);
    EXPECT_FALSE(std::filesystem::is_empty(dir));
    bridge.close();
  }
  ::unsetenv("TMPDIR");
  EXPECT_EQ(out.str(), "bcg stand-in 1\ncreator vesk 2.6.7\n0 1 a\nend 1\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove(dir);
}

TEST(BcgBridge, AMissingOrIncompleteLibraryIsRefused) {
  // The first name cannot be loaded; the second is zlib, which loads but lacks the bridge's
  // functions. Both end in the same message.
  for (const char* library : {"libvesk-no-such-bridge.so", "libz.so.1"}) {
    try {
      BcgBridge bridge(library);
      ADD_FAILURE() << library << " accepted";
    } catch (const LtsWriteError& e) {
      EXPECT_EQ(e.message, "cannot load libbcg");
    }
  }
}

// The uncompressed bytes of a .ktz file.
std::vector<std::uint8_t> gunzip(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  gzFile in = gzopen(name.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, which the caller's size assertion catches.
  // Below, gzread returns 0 at the end and -1 on an error, and either one ends the loop.
  if (in == nullptr) return bytes;
  std::uint8_t block[4096];
  int got = 0;
  while ((got = gzread(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
  gzclose(in);
  return bytes;
}

std::string file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LtsWriters, KtzFileOfAClassGraph) {
  Fixture f;
  const std::string file = ::testing::TempDir() + "vesk_lts_writers.ktz";
  f.run(options::OutputKind::ktz, 1, 1, 1, file);
  const std::vector<std::uint8_t> bytes = gunzip(file);
  // The whole file at the default level: the same bytes as zlib writes for
  // its contents in one stream.
  const std::string again = file + ".default";
  gzFile out = gzopen(again.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(out);
  EXPECT_EQ(file_bytes(file), file_bytes(again));
  std::filesystem::remove(file);
  std::filesystem::remove(again);
  using B = std::vector<std::uint8_t>;
  // After the seven characters come big-endian fields: 2 states and 3 edges in eight bytes each,
  // then a four-byte section count followed by an eight-byte size per section, first for states,
  // then for edges.
  const B counts{'K', 'T', 'S', '0', '0', '1', '1', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3,
                 // two state sections, "L" the state count and "S" 0 outside the marking modes
                 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                 // one edge section, the transitions
                 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
  ASSERT_GT(bytes.size(), counts.size() + 1);
  EXPECT_EQ(B(bytes.begin(), bytes.begin() + counts.size()), counts);
  // Read as a single byte: the comment is shorter than 128 characters, so its varint length has no
  // second byte.
  const std::size_t comment = bytes[counts.size()];
  const std::string text(bytes.begin() + counts.size() + 1, bytes.begin() + counts.size() + 1 + comment);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("Created [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} "
                       "by VESK version 3\\.2\\.0")))
      << text;
  const B rest(bytes.begin() + counts.size() + 1 + comment, bytes.end());
  // Each string carries its length first. In the records, 03 00 03 01 is one pair with the
  // explicit value 3 in column 0, and 05 01 00 02 02 is p with the default 1 and q with 2. In the
  // first set of state 1, the closing 02 is div, column 1 with the default value.
  const B want{2, 1, 'n',                                            // format 2, the net
               2, 1, 'L', 0, 2, 3, 's', 'c', 'c', 3, 'd', 'i', 'v',  // "L": scc, div
               1, 'S', 0, 2, 1, 'p', 1, 'q',                         // "S": p, q
               1, 1, 'E', 0, 2, 2, 't', '0', 2, 't', '1',            // "E": t0, t1
               // state 0: scc 3; marking set 0; edges t1 and t0 to state 1
               0x03, 0x00, 0x03, 0x01, 0x05, 0x01, 0x00, 0x02, 0x02, 0x02, 0x03, 0x01, 0x02, 0x03, 0x02, 0x01,
               // state 1: scc 3 and div; the empty marking; t0 (label 1) to state 0
               0x05, 0x00, 0x03, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};
  EXPECT_EQ(rest, want);
}

TEST(KtzLayout, SectionsAndNumberingByMode) {
  Net net;
  net.net_name = "{a net}";
  net.place_names = {"p", "q"};
  net.transition_names = {"{t 0}", "t1", "t2"};
  net.transition_labels = {{"lab"}, {0, 0, -1}};
  net.place_labels = {{"x"}, {0, -1}};
  struct Case {
    const char* what;
    LtsSettings settings;
    ResolvedPropertyEncodings encodings;
    ExplorationOutcome outcome;
    const char* kinds;  // the names of "L", "" for no section
    std::int64_t s_size;
    std::int32_t s_code;  // -1 for no "S"
    std::int64_t e_size;  // -1 for no "E"
    bool number_markings, number_labels;
  };
  LtsSettings marking;
  marking.marking_mode = true;
  LtsSettings coverability = marking;
  coverability.coverability = true;
  LtsSettings steps = marking;
  steps.covering_steps = true;
  LtsSettings classes;
  LtsSettings essential;
  essential.essential_f = true;
  LtsSettings quiet = marking;
  quiet.liveness = false;
  // The first two switch on labels (-ls, -lt), the third the wait marks; the two numbers are the
  // state and transition encodings, where 0 drops the section.
  const ResolvedPropertyEncodings ktz{false, false, false, 1, 1};
  const ResolvedPropertyEncodings waits{false, false, true, 1, 1};
  const ResolvedPropertyEncodings labels{true, true, false, 1, 1};
  const ResolvedPropertyEncodings bare{false, false, true, 0, 0};
  const ExplorationOutcome done{};
  const ExplorationOutcome limit{OutcomeKind::limit};
  const ExplorationOutcome unbounded{OutcomeKind::unbounded};
  // The scc name goes when a limit cuts the exploration short, when liveness is off, and in the
  // unbounded case; the limit adds sub and waits add div. Counts from one appear in the unbounded
  // case alone. "E" has size 3 for the three transitions, 4 under -F without labels, and 0 under
  // -V, where labels are numbered. -W and -F give "S" size 0 and number their markings.
  const Case cases[] = {
      {"-R", marking, ktz, done, "scc", 5, 0, 3, false, false},
      {"-R -ls -lt", marking, labels, done, "scc", 5, 0, 3, true, true},
      {"-R -c", marking, waits, limit, "div sub", 5, 0, 3, false, false},
      {"-R -g", quiet, ktz, done, "", 5, 0, 3, false, false},
      {"-C unbounded", coverability, ktz, unbounded, "", 5, 1, 3, false, false},
      {"-V", steps, ktz, done, "scc", 5, 0, 0, false, true},
      {"-W", classes, waits, done, "scc div", 0, 0, 3, true, false},
      {"-F", essential, ktz, done, "scc", 0, 0, 4, true, false},
      {"-F -lt", essential, labels, done, "scc", 0, 0, 3, true, true},
      {"-sp 0 -tp 0 -wp 1", marking, bare, done, "scc div", 0, -1, -1, false, false},
  };
  for (const Case& c : cases) {
    const KtzLayout layout = ktz_layout(net, c.encodings, c.settings, c.outcome, 5, true);
    std::string kinds;
    // "S" comes second only when "L" is there, so its index is found rather than fixed.
    std::size_t at = 0;
    if (layout.has_kinds) {
      for (const std::string& n : layout.state_sections[0].names) kinds += (kinds.empty() ? "" : " ") + n;
      EXPECT_EQ(layout.state_sections[0].size, 5) << c.what;
      at = 1;
    }
    EXPECT_EQ(kinds, c.kinds) << c.what;
    if (c.s_code < 0) {
      EXPECT_FALSE(layout.state_properties) << c.what;
    } else {
      ASSERT_EQ(layout.state_sections.size(), at + 1) << c.what;
      const KtzSection& s = layout.state_sections[at];
      EXPECT_EQ(s.size, c.s_size) << c.what;
      // Packs the flags as offset + 2 * signed, so the 1 of the unbounded case is the offset
      // alone.
      EXPECT_EQ(s.flags.offset_values + 2 * s.flags.signed_values, c.s_code) << c.what;
    }
    if (c.e_size < 0) {
      EXPECT_TRUE(layout.edge_sections.empty()) << c.what;
    } else {
      ASSERT_EQ(layout.edge_sections.size(), 1u) << c.what;
      EXPECT_EQ(layout.edge_sections[0].size, c.e_size) << c.what;
    }
    EXPECT_EQ(layout.number_markings, c.number_markings) << c.what;
    EXPECT_EQ(layout.number_labels, c.number_labels) << c.what;
    EXPECT_EQ(layout.net_name, "a net") << c.what;
  }
  // "S" names are plain, "E" names as stored.
  const KtzLayout layout = ktz_layout(net, ktz, marking, done, 5, true);
  EXPECT_EQ(layout.edge_sections[0].names[0], "{t 0}");
  const KtzLayout labelled = ktz_layout(net, labels, marking, done, 5, true);
  EXPECT_EQ(labelled.edge_sections[0].names, std::vector<std::string>{"lab"});
}

}  // namespace
}  // namespace vesk::lts
