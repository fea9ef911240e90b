/*
 * Nets are taken through reading and then preparation, and the prepared net is dumped as text, so
 * that two notations describing the same net can be held against one expected string. The dump
 * covers names, labels, markings, intervals, arc conditions and priorities. Two smaller tests
 * check that bad intervals end the reading with an exception and a message, and that notation
 * names map to their values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/failures.hpp"
#include "net/prepare/prepare.hpp"
#include "read_helpers.hpp"
#include "readers/read_net.hpp"

namespace vesk::readers {
namespace {

// Only the cells present are written, so a place without a cell does not appear at all.
std::string show_marking(const Net& net, const SparseMarking& marking) {
  std::string text;
  for (const MarkingCell& cell : marking) {
    text += (text.empty() ? "" : " ") + net.place_names[cell.place] + "=" + std::to_string(cell.count);
  }
  return text;
}

// The analysed net as the later stages see it.
std::string show_analysed_net(const Net& net) {
  std::ostringstream out;
  out << "net " << net.net_name << "\nplaces";
  for (std::size_t p = 0; p < net.place_count(); ++p) {
    out << ' ' << net.place_names[p] << ':' << net.place_labels.strings[p];
  }
  out << "\nmarking " << show_marking(net, net.initial_marking) << '\n';
  for (std::size_t t = 0; t < net.transition_count(); ++t) {
    out << "tr " << net.transition_names[t] << ':' << net.transition_labels.strings[t] << ' '
        << test::show_interval(net.intervals[t]) << " pre[" << show_marking(net, net.pre[t]) << "] delta["
        << show_marking(net, net.delta[t]) << "] cond[";
    // Each condition reads place/consume/need/inhibitor. "buffer/2/2/0" takes two tokens and needs
    // two; "buffer/0/0/4" takes and needs none but has the inhibitor value 4.
    for (const InputCondition& c : net.input_conditions[t]) {
      out << ' ' << net.place_names[c.place] << '/' << c.consume << '/' << c.need << '/' << c.inhibitor;
    }
    out << " ] below[";
    // Row t holds one entry per transition, and a nonzero entry u puts that transition's name in
    // the list.
    for (std::size_t u = 0; u < net.priority_relation[t].size(); ++u) {
      if (net.priority_relation[t][u] != 0) out << ' ' << net.transition_names[u];
    }
    out << " ]\n";
  }
  return out.str();
}

struct Prepared {
  std::string net;
  bool has_relations;
};

// Fixtures beside this file, wherever the test is run from.
std::string fixture(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string();
}

// One stream serves both steps, so a message from either fails the final check. The open check is
// an EXPECT because ASSERT macros cannot be used in a function that returns a value.
Prepared read_and_prepare(InputNotation notation, const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  EXPECT_TRUE(input.is_open()) << path;
  std::ostringstream err;
  ParsedNet parsed = read_input_net(notation, input, path, err);
  NetFlags flags;
  const Net net = prepare_net(parsed, PrepareOptions{}, flags, err);
  EXPECT_EQ(err.str(), "") << path;
  return {show_analysed_net(net), flags.has_relations};
}

TEST(ReadingStage, TextualAndGraphicalNotationsGiveTheSameNet) {
  // Deltas are net changes: deliver takes one busy and gives two buffer and one idle. The
  // inhibitor arc of tick appears only under cond, since it moves no tokens.
  const std::string expected =
      "net pc\n"
      "places buffer:{the buffer} busy:{} idle:{}\n"
      "marking idle=1\n"
      "tr consume:{} ]0,w[ pre[buffer=2] delta[buffer=-2] cond[ buffer/2/2/0 ] below[ deliver ]\n"
      "tr deliver:{} [0,w[ pre[busy=1] delta[buffer=2 busy=-1 idle=1] cond[ busy/1/1/0 ] below[ ]\n"
      "tr produce:{} [1,3] pre[idle=1] delta[busy=1 idle=-1] cond[ idle/1/1/0 ] below[ ]\n"
      "tr tick:{} [0,w[ pre[] delta[] cond[ buffer/0/0/4 ] below[ ]\n";
  const Prepared from_net = read_and_prepare(InputNotation::Net, fixture("producer.net"));
  const Prepared from_ndr = read_and_prepare(InputNotation::Ndr, fixture("producer.ndr"));
  // Each result is compared with the literal, not with the other, so a mistake common to both
  // notations shows too.
  EXPECT_EQ(from_net.net, expected);
  EXPECT_EQ(from_ndr.net, expected);
  EXPECT_TRUE(from_net.has_relations);
  EXPECT_TRUE(from_ndr.has_relations);
}

TEST(ReadingStage, IntervalFailuresEndTheReadingAsBye) {
  // Entry i of each array belongs together: a reversed interval in one notation, a bound of
  // 1073741823 in the other.
  const std::string inputs[] = {"tr t [3,2]\n", "t 0 0 t 0 1073741823 n\n"};
  const InputNotation notations[] = {InputNotation::Net, InputNotation::Ndr};
  for (int i = 0; i < 2; ++i) {
    std::istringstream input(inputs[i]);
    std::ostringstream err;
    EXPECT_THROW(read_input_net(notations[i], input, "", err), Bye) << inputs[i];
    EXPECT_FALSE(err.str().empty());
  }
}

TEST(ReadingStage, NotationNames) {
  EXPECT_EQ(notation_from_name("net"), InputNotation::Net);
  EXPECT_EQ(notation_from_name("ndr"), InputNotation::Ndr);
  EXPECT_EQ(notation_from_name("tpn"), InputNotation::Tpn);
  EXPECT_EQ(notation_from_name("pnml"), InputNotation::Pnml);
  EXPECT_EQ(notation_from_name("tts"), InputNotation::Tts);
  // Names are matched with their case.
  EXPECT_EQ(notation_from_name("NET"), std::nullopt);
}

}  // namespace
}  // namespace vesk::readers
