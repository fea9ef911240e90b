// The real PNML nets of the shared corpus: each is decompressed into a
// scratch directory and read; its nodes and arcs must be exactly the
// document's place, transition and arc elements.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script_helpers.hpp"

namespace vesk::readers {
namespace {

const std::filesystem::path corpus =
    std::filesystem::path(__FILE__).parent_path() / "../../../shared/corpus/mcc";

// An unopenable file and one that holds no data both give an empty string, so the caller needs a
// single check. Data is appended by the length gzread returns, because the buffer is not
// terminated.
std::string gunzip(const std::filesystem::path& file) {
  gzFile in = gzopen(file.c_str(), "rb");
  if (in == nullptr) return {};
  std::string text;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(in);
  return text;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

struct NetCounts {
  std::size_t places = 0;
  std::size_t transitions = 0;
  std::size_t arcs = 0;
  friend bool operator==(const NetCounts&, const NetCounts&) = default;
};

// Arcs hang on transitions only, so the place branch adds none.
NetCounts count_nodes(const ParsedNet& net) {
  NetCounts counts;
  net.names.for_each_ascending([&](const NetNode& node) {
    if (is_place(node)) {
      ++counts.places;
    } else {
      const TransitionNode& t = transition_node(node);
      ++counts.transitions;
      counts.arcs += t.inputs.size() + t.outputs.size();
    }
  });
  return counts;
}

TEST(PnmlCorpus, EveryNetReadsWithAllItsNodesAndArcs) {
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  test::ScratchDirectory dir;
  std::size_t models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string file_name = entry.path().filename().string();
    if (!file_name.ends_with(".pnml.gz")) continue;
    const std::string text = gunzip(entry.path());
    ASSERT_FALSE(text.empty()) << file_name;
    // Dropping the last three characters removes ".gz", so the reader sees a path ending in
    // ".pnml".
    const std::string path = dir.write(file_name.substr(0, file_name.size() - 3), text);

    std::ifstream input(path, std::ios::binary);
    std::ostringstream err;
    const ParsedNet net = read_input_net(InputNotation::Pnml, input, path, err);
    EXPECT_EQ(err.str(), "") << file_name;
    // The blank after each tag name keeps longer element names that start alike out of the count.
    // Equality also needs the place and transition names of a document to be distinct, since nodes
    // of equal name are merged into one.
    const NetCounts expected{occurrences(text, "<place "), occurrences(text, "<transition "),
                             occurrences(text, "<arc ")};
    EXPECT_EQ(count_nodes(net), expected) << file_name;
    ++models;
  }
  // A fixed total makes the test fail when the directory exists but holds too few nets, where the
  // loop alone would pass.
  EXPECT_EQ(models, 47u);
}

}  // namespace
}  // namespace vesk::readers
