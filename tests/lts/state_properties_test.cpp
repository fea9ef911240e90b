// State properties at the top of the count range: a coverability graph's
// values count from one and the places of one label add up, both past a
// 32-bit count, and every text shows the true value.
#include "lts/state_properties.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lts/lts_labels.hpp"
#include "lts/mec_names.hpp"
#include "net/net.hpp"
#include "report/marking_text.hpp"
#include "report/text_buffer.hpp"

namespace vesk::lts {
namespace {

constexpr std::int32_t top = 2147483647;

Net labelled_net() {
  Net net;
  net.place_names = {"p", "q", "r"};
  // p and q share label a, so their counts add up; r alone carries b.
  net.place_labels = {{"a", "b"}, {0, 0, 1}};
  return net;
}

TEST(StateProperties, CountsAtTheLimit) {
  const Net net = labelled_net();
  struct Case {
    const char* what;
    SparseMarking marking;
    MarkingPairRule rule;
    IndexMultiset want;
  };
  // Each wanted pair is a count and an index: the place itself, or its label when the rule's first
  // flag is set. The second flag raises finite counts by one, so 1 becomes 2, while omega (-1)
  // becomes 1.
  const Case cases[] = {
      {"the largest count", {{0, top}}, {}, {{top, 0}}},
      {"counted from one", {{0, top}, {2, 1}}, {false, true}, {{std::int64_t{top} + 1, 0}, {2, 2}}},
      {"omega counted from one", {{0, -1}}, {false, true}, {{1, 0}}},
      {"a label's places added up", {{0, top}, {1, top}}, {true, false}, {{2 * std::int64_t{top}, 0}}},
      {"added up, then from one", {{0, top}, {1, top}, {2, 3}}, {true, true},
       {{2 * std::int64_t{top} + 1, 0}, {4, 1}}},
      {"omega among a label's places", {{0, top}, {1, -1}}, {true, false}, {{-1, 0}}},
  };
  // One multiset serves all cases, so a call that kept the pairs of the case before would fail the
  // comparison.
  IndexMultiset pairs;
  for (const Case& c : cases) {
    marking_property_pairs(net, c.marking, c.rule, pairs);
    EXPECT_EQ(pairs, c.want) << c.what;
  }
}

TEST(StateProperties, WideCountsInEveryText) {
  const Net net = labelled_net();
  const LtsNames names(net, true, false);
  // Both counts lie above 2147483647, so a text that passed through a signed 32-bit count would
  // show another number.
  const IndexMultiset pairs{{3000000000, 0}, {std::int64_t{top} + 1, 1}};
  std::vector<LabelItem> items;
  append_label_items(pairs, 2, names, NameSide::state, items);
  std::string label;
  append_transition_label(items, "S.", label);
  EXPECT_EQ(label, "S.`a`*3000000000 S.`b`*2147483648");
  std::string mec;
  append_mec_properties(items, mec);
  EXPECT_EQ(mec, "(a_3000000000, b_2147483648)");

  // The inner block ends the buffer's life before text is read, after any last write.
  std::ostringstream text;
  {
    report::TextBuffer out(text);
    report::print_state_marking(net, true, out, SparseMarking{{0, 1500000000}, {1, 1500000000}, {2, top}});
  }
  EXPECT_EQ(text.str(), "a*3000000000 b*2147483647");
}

}  // namespace
}  // namespace vesk::lts
