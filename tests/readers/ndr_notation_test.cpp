/*
 * Runs tables of short Ndr texts through `read_text` and compares the resulting net, written out
 * as text, or the message on the error stream. `read_arc_kind` is also tested directly, since it
 * returns the unread rest as well as the arc. The last test drives `read_net_lines` itself, for
 * both notations, because it must inspect the net after a refusal, which the table check does not
 * do. The shared texts `p1_t1` and `p1_t1_t2` declare the nodes that edges refer to, so they also
 * set the line numbers expected in messages.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "read_helpers.hpp"
#include "readers/ndr_notation.hpp"

namespace vesk::readers {
namespace {

using test::read_text;

// An empty `expected_err` marks a row as accepted, so a refused row must spell out its message.
// The net of a refused row is not compared.
struct Case {
  std::string input;
  std::string expected_net;  // when the input is accepted
  std::string expected_err;  // when it is refused (exit status 1)
};

void check_ndr_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ReadOutcome outcome = read_text(InputNotation::Ndr, c.input);
    const bool should_fail = !c.expected_err.empty();
    // These checks do not stop the loop, so one failing row does not hide the later ones; the
    // streamed input tells which row failed.
    EXPECT_EQ(outcome.ok, !should_fail) << c.input;
    if (should_fail) {
      EXPECT_EQ(outcome.err, c.expected_err) << c.input;
    } else {
      EXPECT_EQ(outcome.net, c.expected_net) << c.input;
      EXPECT_EQ(outcome.err, "") << c.input;
    }
  }
}

// `name` is pasted in as given, so a label can travel with it: `tr("t1 : a")` yields `tr t1 : a
// [0,w[ in[] out[] rel[]`. The default `rest` is a transition with no time constraint, arcs or
// relations.
std::string tr(const std::string& name, const std::string& rest = "[0,w[ in[] out[] rel[]") {
  return "tr " + name + " " + rest + "\n";
}

// A negative bound -n stands for an open bound at n-1: `-1 -6` reads as `]0,5[`. As an upper
// bound, -1 means no limit, so `4 -1` gives `[4,w[`. The largest accepted bound is 1073741822.
// Declaring a transition again intersects the intervals, [0,10] with [5,w[ giving [5,10], and a
// new label replaces the old one, `{}` clearing it. The interval is checked before the closing
// letter, so `3 2 x` reports an empty interval rather than a bad line.
TEST(NdrTransitionLine, ShortAndLongForms) {
  check_ndr_cases({
      {"t 120 80 t1 0 w n\n", tr("t1"), ""},
      {"t 120 80 t1 n 2 5 s a e\n", tr("t1 : a", "[2,5] in[] out[] rel[]"), ""},
      {"t 1.5 2 t1 -1 -6 c\n", tr("t1", "]0,5[ in[] out[] rel[]"), ""},
      {"t 0 0 t1 4 -1 n\n", tr("t1", "[4,w[ in[] out[] rel[]"), ""},
      {"t 0 0 t1 2 -6 n\n", tr("t1", "[2,5[ in[] out[] rel[]"), ""},
      {"t 0 0 t1 -3 w n\n", tr("t1", "]2,w[ in[] out[] rel[]"), ""},
      {"t 0 0 t1 0 wn\n", tr("t1"), ""},
      {"t 0 0 {a b} 0 5 c\n", tr("a b", "[0,5] in[] out[] rel[]"), ""},
      {"t 0 0 t1 0 1073741822 n\n", tr("t1", "[0,1073741822] in[] out[] rel[]"), ""},
      {"t 0 0 t1 0 10 n\nt 0 0 t1 5 w n\n", tr("t1", "[5,10] in[] out[] rel[]"), ""},
      {"t 0 0 t1 n 0 w n a n\nt 0 0 t1 0 w n\n", tr("t1 : a"), ""},
      {"t 0 0 t1 n 0 w n a n\nt 0 0 t1 n 0 w n b n\n", tr("t1 : b"), ""},
      {"t 0 0 t1 n 0 w n a n\nt 0 0 t1 n 0 w n {} n\n", tr("t1"), ""},
      {"t 0 0 t1 3 2 n\n", "", "empty interval for transition t1\n"},
      {"t 0 0 t1 3 2 x\n", "", "empty interval for transition t1\n"},
      {"t 0 0 t1 0 1073741823 n\n", "", "illegal bound in interval for transition t1\n"},
      {"t 0 0 t1 0 99999999999 n\n", "", "illegal bound in interval for transition t1\n"},
      {"t 0 0 t1 -99999999999 w n\n", "", "illegal bound in interval for transition t1\n"},
      {"t 0 0 t1 0 10 n\nt 0 0 t1 11 w n\n", "", "empty time interval for transition t1\n"},
      {"#\n#\n#\n#\n#\n#\nt 0 0 t1 0 5 n extra\n", "", "bad line 7, skipping extra\n\n"},
      {"t 0 0 t1 0 5\n", "", "bad line 1, skipping \n"},
      {"t 0 0 t1 0 5 x\n", "", "bad line 1, skipping x\n\n"},
      {"t 0 0 t1 n 0 5 s\n", "", "bad line 1, skipping \n"},
      {"t 0 0 t1 n 0 5 s a\n", "", "bad line 1, skipping \n"},
      {"t a 0 t1 0 5 n\n", "", "bad line 1, skipping a 0 t1 0 5 n\n\n"},
      {"t 0 a t1 0 5 n\n", "", "bad line 1, skipping a t1 0 5 n\n\n"},
      {"t 0 0 ( 0 5 n\n", "", "bad line 1, skipping ( 0 5 n\n\n"},
      {"t 0 0 t1 x 0 5 n\n", "", "bad line 1, skipping x 0 5 n\n\n"},
      {"t 0 0 t1 n x 5 n\n", "", "bad line 1, skipping x 5 n\n\n"},
      {"t 3.5 2 T1 5 x n\n", "", "bad line 1, skipping x n\n\n"},
      {"t 0 0 t1 0 w\n", "", "bad line 1, skipping \n"},
      {"t\n", "", "bad line 1, skipping \n"},
      // A refused line leaves the transition with its former interval: the
      // failure is the last thing on the error stream.
      {"t 0 0 t1 1 5 n\nt 0 0 t1 2 4 q\n", "", "bad line 2, skipping q\n\n"},
      {"p 0 0 t1 0 n\nt 0 0 t1 0 w n\n", "", "a transition and a place share the same name: t1\n"},
  });
}

// Markings of repeated lines add up, 2 and 3 giving 5, and the sum is range-checked apart from the
// numbers: 2147483648 is unreadable as a count, while 2147483647 plus 1 is read and then refused
// as too large. A line without a label keeps the former one; `{}` removes it.
TEST(NdrPlaceLine, MarkingsAndLabels) {
  check_ndr_cases({
      {"p 0 0 p1 2 n\np 1.0 2.0 p1 3 n\n", "pl p1 (5)\n", ""},
      {"p 0 0 p1 2 n a s\np 0 0 p1 0 n\n", "pl p1 : a (2)\n", ""},
      {"p 0 0 p1 2 n a s\np 0 0 p1 0 n b s\n", "pl p1 : b (2)\n", ""},
      {"p 0 0 p1 2 n a s\np 0 0 p1 0 n {} s\n", "pl p1 (2)\n", ""},
      {"p 0 0 p1 2K n\n", "pl p1 (2000)\n", ""},
      {"p 0 0 p1 2M n\n", "pl p1 (2000000)\n", ""},
      {"p 0 0 p1 3n\n", "pl p1 (3)\n", ""},
      {"p 0 0 p1 n\n", "", "bad line 1, skipping n\n\n"},
      {"p 0 0 p1 2\n", "", "bad line 1, skipping \n"},
      {"p 0 0 p1 2 n a\n", "", "bad line 1, skipping \n"},
      {"p 0 0 p1 2 n a s x\n", "", "bad line 1, skipping x\n\n"},
      {"p 0 0 p1 2 n ( s\n", "", "bad line 1, skipping ( s\n\n"},
      {"p 0 0 p1 2 x\n", "", "bad line 1, skipping x\n\n"},
      {"p x 0 p1 2 n\n", "", "bad line 1, skipping x 0 p1 2 n\n\n"},
      {"p\n", "", "bad line 1, skipping \n"},
      {"p 0 0 p1 2147483648 n\n", "", "bad line 1, skipping 2147483648 n\n\n"},
      {"p 0 0 p1 2147483647 n\np 0 0 p1 1 n\n", "", "marking too large for place p1\n"},
      {"t 0 0 x 0 w n\np 0 0 x 1 n\n", "", "a transition and a place share the same name: x\n"},
  });
}

const std::string p1_t1 = "p 0 0 p1 0 n\nt 0 0 t1 0 w n\n";
const std::string p1_t1_t2 = p1_t1 + "t 0 0 t2 0 w n\n";

// Repeating an arc keeps both copies, but a repeated relation between transitions is recorded
// once. Relations sit on the target: `rel[6:t1]` on t2 comes from an edge with no mark, code 1
// from `o` and code 0 from `*`. An unknown target of a place is created as a transition, which is
// why place to place ends in a name clash. An unknown source, or an unknown target of a
// transition, is refused.
TEST(NdrEdgeLine, ArcsRelationsAndFallback) {
  const std::string pl = "pl p1 (0)\n";
  check_ndr_cases({
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 1 n\n", pl + tr("t1", "[0,w[ in[p1*1] out[] rel[]"), ""},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 ?-2 n\n", pl + tr("t1", "[0,w[ in[p1?-2] out[] rel[]"), ""},
      {p1_t1 + "e t1 1.0 2.0 p1 3.0 4.0 2 s\n", pl + tr("t1", "[0,w[ in[] out[p1*2] rel[]"), ""},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 1 n\ne p1 1.0 2.0 t1 3.0 4.0 1 n\n",
       pl + tr("t1", "[0,w[ in[p1*1 p1*1] out[] rel[]"), ""},
      {p1_t1 + "e p1 1.0 2.0 zz 3.0 4.0 1 n\n", pl + tr("t1") + tr("zz", "[0,w[ in[p1*1] out[] rel[]"), ""},
      {p1_t1_t2 + "e t1 1.0 2.0 t2 3.0 4.0\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[6:t1]"), ""},
      {p1_t1_t2 + "e t1 1.0 2.0 t2 3.0 4.0 o\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[1:t1]"), ""},
      {p1_t1_t2 + "e t1 1.0 2.0 t2 3.0 4.0 *\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[0:t1]"), ""},
      {p1_t1_t2 + "e t1 1.0 2.0 t2 3.0 4.0 5 n\ne t1 1.0 2.0 t2 3.0 4.0\n",
       pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[6:t1]"), ""},
      // Without a point in the first coordinate the line is a joint edge line.
      {p1_t1 + "e p1 t1 2 n\n", pl + tr("t1", "[0,w[ in[p1*2] out[] rel[]"), ""},
      {p1_t1 + "e p1 1 2 t1 3.0 4.0 1 n\n", "", "bad line 3, skipping t1 3.0 4.0 1 n\n\n"},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0\n", "", "bad line 3, skipping \n"},
      {p1_t1 + "e t1 1.0 2.0 p1 3.0 4.0 ?2 n\n", "", "bad line 3, skipping ?2 n\n\n"},
      {p1_t1 + "e t1 1.0 2.0 zz 3.0 4.0\n", "", "bad line 3, skipping t1 1.0 2.0 zz 3.0 4.0\n\n"},
      {p1_t1 + "e zz 1.0 2.0 t1 3.0 4.0 1 n\n", "", "bad line 3, skipping zz 1.0 2.0 t1 3.0 4.0 1 n\n\n"},
      {p1_t1 + "p 0 0 p2 0 n\ne p1 1.0 2.0 p2 3.0 4.0 1 n\n", "",
       "a transition and a place share the same name: p2\n"},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 1 x\n", "", "bad line 3, skipping x\n\n"},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 1\n", "", "bad line 3, skipping \n"},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 4.0 1 n2\n", "", "bad line 3, skipping 2\n\n"},
      {p1_t1 + "e p1 1.0 2.0 ( 3.0 4.0 1 n\n", "", "bad line 3, skipping ( 3.0 4.0 1 n\n\n"},
      {p1_t1 + "e p1 1.0 2.0 t1 x 4.0 1 n\n", "", "bad line 3, skipping x 4.0 1 n\n\n"},
      {p1_t1 + "e p1 1.0 2.0 t1 3.0 y 1 n\n", "", "bad line 3, skipping y 1 n\n\n"},
      {"e\n", "", "bad line 1, skipping \n"},
  });
}

// Between two transitions just the first character after the names matters: `oxx` counts as `o`,
// `*3` as `*`, and `3 n` as the plain relation. With a place involved, the weight and closing
// letter are required. They are read before the target is created, so `j p1 p2` without a weight
// is a bad line, whereas `j p1 p2 1 n` reaches the name clash.
TEST(NdrJointEdgeLine, KindsOfNodes) {
  const std::string pl = "pl p1 (0)\n";
  check_ndr_cases({
      {p1_t1_t2 + "j t1 t2\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[6:t1]"), ""},
      {p1_t1_t2 + "j t1 t2 oxx\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[1:t1]"), ""},
      {p1_t1_t2 + "j t1 t2 *3\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[0:t1]"), ""},
      {p1_t1_t2 + "j t1 t2 3 n\nj t1 t2\n", pl + tr("t1") + tr("t2", "[0,w[ in[] out[] rel[6:t1]"), ""},
      {p1_t1 + "j p1 t1 2 n\n", pl + tr("t1", "[0,w[ in[p1*2] out[] rel[]"), ""},
      {p1_t1 + "j p1 t1 ?2 n\n", pl + tr("t1", "[0,w[ in[p1?2] out[] rel[]"), ""},
      {p1_t1 + "j p1 t1 * n\n", pl + tr("t1", "[0,w[ in[p1^01] out[] rel[]"), ""},
      {p1_t1 + "j p1 t1 o n\n", pl + tr("t1", "[0,w[ in[p1^11] out[] rel[]"), ""},
      {p1_t1 + "j p1 t1 2 n\nj p1 t1 2 n\n", pl + tr("t1", "[0,w[ in[p1*2 p1*2] out[] rel[]"), ""},
      {p1_t1 + "j t1 p1 2 n\n", pl + tr("t1", "[0,w[ in[] out[p1*2] rel[]"), ""},
      {p1_t1 + "j p1 zz 1 n\n", pl + tr("t1") + tr("zz", "[0,w[ in[p1*1] out[] rel[]"), ""},
      {p1_t1 + "j t1 p1 ?2 n\n", "", "bad line 3, skipping ?2 n\n\n"},
      {p1_t1 + "j zz p1 1 n\n", "", "bad line 3, skipping zz p1 1 n\n\n"},
      {p1_t1 + "j t1 zz\n", "", "bad line 3, skipping t1 zz\n\n"},
      {p1_t1 + "p 0 0 p2 0 n\nj p1 p2 1 n\n", "", "a transition and a place share the same name: p2\n"},
      {p1_t1 + "p 0 0 p2 0 n\nj p1 p2\n", "", "bad line 4, skipping \n"},
      {p1_t1 + "j p1 t1 2\n", "", "bad line 3, skipping \n"},
      {p1_t1 + "j p1 t1 2 x\n", "", "bad line 3, skipping x\n\n"},
      {p1_t1 + "j p1 t1 2 n more\n", "", "bad line 3, skipping more\n\n"},
      {"j\n", "", "bad line 1, skipping \n"},
      {"j zz\n", "", "bad line 1, skipping \n"},
  });
}

// The minus sign goes into the kind and not the count: `?-1` is an inhibitor of count 1. The
// letters `o` and `*` take no number, so `*5` has count 1 and leaves `5` unread. A blank after `?`
// or `?-` makes the text unreadable.
TEST(NdrArcKind, MarksCountsAndLoneLetters) {
  struct KindCase {
    std::string text;
    bool read;
    ArcSpec spec;
    std::string rest;
  };
  const KindCase cases[] = {
      {"12 n", true, {12, ArcKind::Ordinary}, "n"},
      {"3K", true, {3000, ArcKind::Ordinary}, ""},
      {"?2", true, {2, ArcKind::Test}, ""},
      {"?-1 n", true, {1, ArcKind::Inhibitor}, "n"},
      {"!3", true, {3, ArcKind::Stopwatch}, ""},
      {"!-1", true, {1, ArcKind::StopwatchInhibitor}, ""},
      {"o", true, {1, ArcKind::Disabling}, ""},
      {"*5", true, {1, ArcKind::Enabling}, "5"},
      {"?", false, {}, ""},
      {"?- 1", false, {}, ""},
      {"!", false, {}, ""},
      {"-3", false, {}, ""},
      {"", false, {}, ""},
      {"? 2", false, {}, ""},
  };
  for (const KindCase& c : cases) {
    const auto token = read_arc_kind(c.text);
    ASSERT_EQ(token.has_value(), c.read) << c.text;
    // A refused text has no token to look into, so the empty `spec` and `rest` of those rows are
    // placeholders that are not compared.
    if (!token) continue;
    EXPECT_EQ(token->spec, c.spec) << c.text;
    EXPECT_EQ(token->rest, c.rest) << c.text;
  }
}

// A later `h` line replaces the net name, and text after the name is ignored. Comment and blank
// lines count in the numbering. A keyword must match as a whole, so `pl` is not taken for `p`,
// though `{p}` is.
TEST(NdrLines, KeywordsAndNetName) {
  check_ndr_cases({
      {"h first\nh {second net} x\n", "net second net\n", ""},
      {"# comment\n\nh\n", "", "bad line 3, skipping \n"},
      {"pl p\n", "", "ill formed line 1 skipping pl p\n\n\n"},
      {"net a\n", "", "ill formed line 1 skipping net a\n\n\n"},
      {"(x\n", "", "ill formed line 1 skipping (x\n\n\n"},
      {"{p} 0 0 p1 1 n\n", "pl p1 (1)\n", ""},
  });
}

}  // namespace
}  // namespace vesk::readers

namespace vesk::readers {
namespace {

// What the net holds once a line has been refused: the earlier lines only
// (or, for a name clash, the declarations the line made before the clash).
TEST(RefusedLines, LeaveTheNetAsTheEarlierLinesMadeIt) {
  struct RefusedCase {
    InputNotation notation;
    std::string input;
    std::string net;
  };
  // A line is checked before it changes the net: `tr t p -> q?1` leaves no `t`, and [7,9] after
  // [1,5] leaves [1,5]. The last row shows the exception. Its output arcs are applied from the
  // last to the first, so `b` is created, `x` clashes, and `a` is never reached.
  const RefusedCase cases[] = {
      {InputNotation::Ndr, "t 0 0 t1 1 5 n\nt 0 0 t1 2 4 q\n", tr("t1", "[1,5] in[] out[] rel[]")},
      {InputNotation::Ndr, "t 0 0 t1 1 5 n\nt 0 0 t1 7 9 n\n", tr("t1", "[1,5] in[] out[] rel[]")},
      {InputNotation::Ndr, "p 0 0 p1 2 n\np 0 0 p1 3 n a\n", "pl p1 (2)\n"},
      {InputNotation::Ndr, p1_t1 + "j p1 t1 2 n more\ne p1 1.0 2.0 t1 3.0 4.0 1\n", "pl p1 (0)\n" + tr("t1")},
      {InputNotation::Net, "pl p\ntr t p -> q?1\n", "pl p (0)\n"},
      {InputNotation::Net, "pr a > b > c\n", ""},
      {InputNotation::Net, "tr t [1,5]\ntr t [3,2] p ->\n", tr("t", "[1,5] in[] out[] rel[]")},
      {InputNotation::Net, "tr x\ntr t -> a x b\n",
       "pl b (0)\ntr t [0,w[ in[] out[b*1] rel[]\ntr x [0,w[ in[] out[] rel[]\n"},
  };
  for (const RefusedCase& c : cases) {
    // Declared outside the `try`, so the net can still be examined once the exception has unwound
    // the reader.
    NetStack nets(1);
    std::ostringstream err;
    ReadingContext context{nets, err};
    try {
      read_net_lines(c.notation, c.input, context);
      // Reached when no exception was thrown, which means that the reader took a text it should
      // refuse.
      ADD_FAILURE() << "accepted: " << c.input;
    } catch (const Bye&) {
    } catch (const BoundOverflow&) {
    } catch (const EmptyInterval&) {
    }
    EXPECT_EQ(test::show_net(nets.back()), c.net) << c.input;
    // This matters most for `pr a > b > c`: a priority line that is refused must not raise the
    // flag.
    EXPECT_EQ(context.priority_flag, 0) << c.input;
  }
}

}  // namespace
}  // namespace vesk::readers
