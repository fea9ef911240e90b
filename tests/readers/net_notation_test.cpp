/*
 * Runs tables of short Net texts through `read_text` and compares either the net, written out as
 * text, or the message on the error stream. Each table covers one kind of line: places,
 * transitions, arc lists, priorities, then keywords and numbering. Two things lie outside the
 * tables: `parse_arc_list` is called directly to see where it stops, and the priority flag is read
 * from a `ReadingContext` passed to `read_net_lines`. In the expected nets places and transitions
 * are mixed in name order, not in order of declaration.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "read_helpers.hpp"
#include "readers/net_notation.hpp"

namespace vesk::readers {
namespace {

using test::read_text;

// A row with an empty `expected_err` expects acceptance, even when the net is empty too, as for an
// empty input.
struct Case {
  std::string input;
  std::string expected_net;  // when the input is accepted
  std::string expected_err;  // when it is refused (exit status 1)
};

void check_cases(InputNotation notation, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ReadOutcome outcome = read_text(notation, c.input);
    const bool should_fail = !c.expected_err.empty();
    EXPECT_EQ(outcome.ok, !should_fail) << c.input;
    // For a refused text the message is compared in full, so the rows also pin down where reading
    // stopped and how many newlines follow. The unread text keeps its own newline and one more is
    // added, hence the usual `\n\n`.
    if (should_fail) {
      EXPECT_EQ(outcome.err, c.expected_err) << c.input;
    } else {
      EXPECT_EQ(outcome.net, c.expected_net) << c.input;
      EXPECT_EQ(outcome.err, "") << c.input;
    }
  }
}

// Starts with a blank because it is appended right after a name: `"tr a" + t0` is the whole line
// of a transition without constraint, arcs or relations.
const std::string t0 = " [0,w[ in[] out[] rel[]\n";

// Names before the arrow are transitions that output into the place, names after it take it as
// input, so `pl p t1 -> t2` would put p in the `out` of t1 and the `in` of t2. Names without an
// arrow are refused. Counts of repeated lines add up, and only the sum can overflow: 2147483647
// plus 1 is refused, but a second line with no count adds nothing and passes. Here `{}` as a label
// leaves the former label in place.
TEST(NetPlaceLine, CountsLabelsAndArcs) {
  check_cases(InputNotation::Net,
              {
                  {"pl p\n", "pl p (0)\n", ""},
                  {"pl p (2)\npl p (2)\n", "pl p (4)\n", ""},
                  {"pl p : a (3)\n", "pl p : a (3)\n", ""},
                  {"pl p : a\npl p : {}\n", "pl p : a (0)\n", ""},
                  {"pl p (1K)\n", "pl p (1000)\n", ""},
                  {"pl p ( 5 )\n", "pl p (5)\n", ""},
                  {"pl p(7)", "pl p (7)\n", ""},
                  {"pl p t1 t2*3 -> t4 t5?2\n",
                   "pl p (0)\ntr t1 [0,w[ in[] out[p*1] rel[]\ntr t2 [0,w[ in[] out[p*3] rel[]\n"
                   "tr t4 [0,w[ in[p*1] out[] rel[]\ntr t5 [0,w[ in[p?2] out[] rel[]\n",
                   ""},
                  {"pl p t1 ->\n", "pl p (0)\ntr t1 [0,w[ in[] out[p*1] rel[]\n", ""},
                  {"pl p -> t2\n", "pl p (0)\ntr t2 [0,w[ in[p*1] out[] rel[]\n", ""},
                  {"pl p -> a?-2 b!3 c!-4\n",
                   "tr a [0,w[ in[p?-2] out[] rel[]\ntr b [0,w[ in[p!3] out[] rel[]\n"
                   "tr c [0,w[ in[p!-4] out[] rel[]\npl p (0)\n",
                   ""},
                  {"pl p (3) : a\n", "", "bad line 1, skipping : a\n\n"},
                  {"pl p (5\n", "", "bad line 1, skipping (5\n\n"},
                  {"pl p (x)\n", "", "bad line 1, skipping (x)\n\n"},
                  {"pl p t1\n", "", "bad line 1, skipping t1\n\n"},
                  {"pl p t1? -> t2\n", "", "bad line 1, skipping t1? -> t2\n\n"},
                  {"pl p t1* -> t2\n", "", "bad line 1, skipping t1* -> t2\n\n"},
                  {"pl p -> t2 )\n", "", "bad line 1, skipping )\n\n"},
                  {"pl\n", "", "bad line 1, skipping \n"},
                  {"pl p :\n", "", "bad line 1, skipping :\n\n"},
                  {"tr t\npl t\n", "", "a transition and a place share the same name: t\n"},
                  // Counts beyond the 32-bit range are refused, and so are sums.
                  {"pl p (2147483648)\n", "", "bad line 1, skipping (2147483648)\n\n"},
                  {"pl p -> t*4294967295\n", "", "bad line 1, skipping -> t*4294967295\n\n"},
                  {"pl p (2147483647)\npl p (1)\n", "", "marking too large for place p\n"},
                  {"pl p (2147483647)\npl p\n", "pl p (2147483647)\n", ""},
              });
}

// Repeated lines intersect their intervals: [1,5] and [3,9] give [3,5], while [1,5] and [7,9] have
// nothing in common and are refused. [3,3] holds one point, but [3,3[ is empty. The unlimited
// bound `w` must be written with an open bracket. The label comes before the interval, and the
// interval is judged before the arcs, so `[5,3] p q` reports the empty interval and not the
// missing arrow. Output arcs accept a plain weight, not a test such as `q?1`.
TEST(NetTransitionLine, IntervalsLabelsAndArcs) {
  check_cases(
      InputNotation::Net,
      {
          {"tr t\n", "tr t" + t0, ""},
          {"tr t [2,5] p -> q\n", "pl p (0)\npl q (0)\ntr t [2,5] in[p*1] out[q*1] rel[]\n", ""},
          {"tr t ]2,5[\n", "tr t ]2,5[ in[] out[] rel[]\n", ""},
          {"tr t [ 2 , 5 ]\n", "tr t [2,5] in[] out[] rel[]\n", ""},
          {"tr t [3,w[\n", "tr t [3,w[ in[] out[] rel[]\n", ""},
          {"tr t ]3, w [\n", "tr t ]3,w[ in[] out[] rel[]\n", ""},
          {"tr t [3,3]\n", "tr t [3,3] in[] out[] rel[]\n", ""},
          {"tr t [0,1073741822]\n", "tr t [0,1073741822] in[] out[] rel[]\n", ""},
          {"tr t [2,5]\ntr t\n", "tr t [2,5] in[] out[] rel[]\n", ""},
          {"tr t [1,5]\ntr t [3,9]\n", "tr t [3,5] in[] out[] rel[]\n", ""},
          {"tr t p ->\n", "pl p (0)\ntr t [0,w[ in[p*1] out[] rel[]\n", ""},
          {"tr t -> q\n", "pl q (0)\ntr t [0,w[ in[] out[q*1] rel[]\n", ""},
          {"tr t : a [1,2] p?-1 -> q\n", "pl p (0)\npl q (0)\ntr t : a [1,2] in[p?-1] out[q*1] rel[]\n", ""},
          {"tr t : a\ntr t : {}\n", "tr t : a [0,w[ in[] out[] rel[]\n", ""},
          // One line's arcs come first in their written order, before older ones.
          {"tr t u -> v\ntr t p q -> r*2 s\n",
           "pl p (0)\npl q (0)\npl r (0)\npl s (0)\n"
           "tr t [0,w[ in[p*1 q*1 u*1] out[r*2 s*1 v*1] rel[]\npl u (0)\npl v (0)\n",
           ""},
          {"tr t [5,3]\n", "", "empty interval for transition t\n"},
          {"tr t [3,3[\n", "", "empty interval for transition t\n"},
          {"tr {a b} ]3,3]\n", "", "empty interval for transition a b\n"},
          {"tr t [0,1073741823]\n", "", "illegal bound in interval for transition t\n"},
          {"tr t [1073741823,w[\n", "", "illegal bound in interval for transition t\n"},
          {"tr t [0,99999999999]\n", "", "illegal bound in interval for transition t\n"},
          {"tr t ]4294967295,w[\n", "", "illegal bound in interval for transition t\n"},
          {"tr t [5,3] p q\n", "", "empty interval for transition t\n"},
          {"tr t [1,5]\ntr t [7,9]\n", "", "empty time interval for transition t\n"},
          {"tr t [3,w]\n", "", "bad line 1, skipping [3,w]\n\n"},
          {"tr t [,5]\n", "", "bad line 1, skipping [,5]\n\n"},
          {"tr t [1,", "", "bad line 1, skipping [1,\n"},
          {"tr t [-1,5]\n", "", "bad line 1, skipping [-1,5]\n\n"},
          {"tr t [1,5\n", "", "bad line 1, skipping [1,5\n\n"},
          {"tr t p\n", "", "bad line 1, skipping p\n\n"},
          {"tr t p -> q?1\n", "", "bad line 1, skipping p -> q?1\n\n"},
          {"tr t p -> q -> r\n", "", "bad line 1, skipping -> r\n\n"},
          {"tr t [1,2] : a\n", "", "bad line 1, skipping : a\n\n"},
          {"tr t : a [1,2] p?- -> q\n", "", "bad line 1, skipping p?- -> q\n\n"},
          {"tr\n", "", "bad line 1, skipping \n"},
          {"pl p\ntr p\n", "", "a transition and a place share the same name: p\n"},
      });
}

// A count may end in K or M, in capitals: `p*2K` is 2000, whereas `p*2k` ends after the 2 and `k`
// becomes the next arc. Likewise `p*3q` is p with weight 3 followed by q. Blanks around `*` are
// allowed, and a weight of 0 is kept as an arc.
TEST(NetArcList, SuffixesAndCounts) {
  check_cases(
      InputNotation::Net,
      {
          {"tr t p*2 q?1 r?-3 s!4 u!-5 ->\n",
           "pl p (0)\npl q (0)\npl r (0)\npl s (0)\ntr t [0,w[ in[p*2 q?1 r?-3 s!4 u!-5] out[] rel[]\npl u "
           "(0)\n",
           ""},
          {"tr t p * 2 ->\n", "pl p (0)\ntr t [0,w[ in[p*2] out[] rel[]\n", ""},
          {"tr t p*0 ->\n", "pl p (0)\ntr t [0,w[ in[p*0] out[] rel[]\n", ""},
          {"tr t p*2K q?1M ->\n", "pl p (0)\npl q (0)\ntr t [0,w[ in[p*2000 q?1000000] out[] rel[]\n", ""},
          {"tr t p*2k ->\n", "pl k (0)\npl p (0)\ntr t [0,w[ in[p*2 k*1] out[] rel[]\n", ""},
          {"tr t p*3q ->\n", "pl p (0)\npl q (0)\ntr t [0,w[ in[p*3 q*1] out[] rel[]\n", ""},
          {"tr t p? -1\n", "", "bad line 1, skipping p? -1\n\n"},
          {"tr t p*\n", "", "bad line 1, skipping p*\n\n"},
          {"tr t p*99999999999\n", "", "bad line 1, skipping p*99999999999\n\n"},
      });
  // The list ends before the arrow and hands it back in `rest`, so that the caller can look for it
  // there.
  const auto list = parse_arc_list("p -> q");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->arcs.size(), 1u);
  EXPECT_EQ(list->rest, "-> q");
  // An empty text is a valid list with no arcs, not a failure. Lines such as `tr t -> q`, with
  // nothing before the arrow, depend on this difference.
  const auto empty = parse_arc_list("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->arcs.empty());
}

// The relation is stored on the lower transition, so `a > b` and `b < a` both put `6:a` on b; `-o`
// gives code 1 and `-*` code 0. Groups relate each name on one side to each on the other: `a b > c
// d` gives c and d both `6:a 6:b`. The same relation twice is kept once, but different codes for
// the same pair stand side by side. If either side is empty, nothing is recorded and the names are
// not even created.
TEST(NetPriorityLine, OperatorsAndGroups) {
  // Holds just the line of a; each row adds the line it expects for b.
  const std::string a_b = "tr a" + t0;
  check_cases(
      InputNotation::Net,
      {
          {"pr a > b\n", a_b + "tr b [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr b < a\n", a_b + "tr b [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr a>b\n", a_b + "tr b [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr a > b\npr a > b\n", a_b + "tr b [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr a a > b\n", a_b + "tr b [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr a -o b\n", a_b + "tr b [0,w[ in[] out[] rel[1:a]\n", ""},
          {"pr a -ob\n", a_b + "tr b [0,w[ in[] out[] rel[1:a]\n", ""},
          {"pr a -* b\n", a_b + "tr b [0,w[ in[] out[] rel[0:a]\n", ""},
          {"pr b *- a\n", a_b + "tr b [0,w[ in[] out[] rel[0:a]\n", ""},
          {"pr a > b\npr a -o b\n", a_b + "tr b [0,w[ in[] out[] rel[1:a 6:a]\n", ""},
          {"pr a > a\n", "tr a [0,w[ in[] out[] rel[6:a]\n", ""},
          {"pr a b > c d\n",
           a_b + "tr b" + t0 + "tr c [0,w[ in[] out[] rel[6:a 6:b]\ntr d [0,w[ in[] out[] rel[6:a 6:b]\n",
           ""},
          {"pr > b\npr a >\npr\n", "", ""},
          {"pr a > b > c\n", "", "bad line 1, skipping > c\n\n"},
          {"pr a b\n", "", "bad line 1, skipping a b\n\n"},
          {"pr a = b\n", "", "bad line 1, skipping a = b\n\n"},
          {"pr a o- b\n", "", "bad line 1, skipping a o- b\n\n"},
          {"pl p\npr p > t\n", "", "a transition and a place share the same name: p\n"},
      });
}

TEST(NetPriorityLine, SetsThePriorityFlagOnlyWhenARelationIsRecorded) {
  struct FlagCase {
    std::string input;
    std::int32_t flag;
  };
  // The first row repeats its relation and still expects 1, so the flag is not a count. The second
  // has priority lines with an empty side, which are accepted but record nothing.
  const FlagCase cases[] = {{"pr a > b\npr a > b\n", 1}, {"pr > b\npr\ntr a\n", 0}, {"tr a\n", 0}};
  for (const FlagCase& c : cases) {
    // A new net and context for each row, since a flag raised by the first row would otherwise
    // still be set in the second.
    NetStack nets(1);
    std::ostringstream err;
    ReadingContext context{nets, err};
    read_net_lines(InputNotation::Net, c.input, context);
    EXPECT_EQ(context.priority_flag, c.flag) << c.input;
  }
}

// A comment must start its line, after blanks at most; `# note` behind a declaration is refused as
// leftover text. Comment and blank lines are still numbered. An unknown keyword gives the "ill
// formed" message, which ends in one more newline than "bad line". Carriage returns count as
// blanks, form feeds do not. `lb` needs a node that already exists and replaces its label, with
// `{}` clearing it, unlike `{}` on a `pl` or `tr` line.
TEST(NetLines, KeywordsCommentsAndNumbering) {
  check_cases(InputNotation::Net,
              {
                  {"", "", ""},
                  {"\n  \t\r\n# only comments\n", "", ""},
                  {"   # note\n#\npl p # note\n", "", "bad line 3, skipping # note\n\n"},
                  {"pl p (1)\r\ntr t p\r\n", "", "bad line 2, skipping p\r\n\n"},
                  {"pl p (1)\r\n\r\ntr t p -> \r\n", "pl p (1)\ntr t [0,w[ in[p*1] out[] rel[]\n", ""},
                  {"{pl} p\n", "pl p (0)\n", ""},
                  {"pl{p}\n", "pl p (0)\n", ""},
                  {"plx p\n", "", "ill formed line 1 skipping plx p\n\n\n"},
                  {"PL p\n", "", "ill formed line 1 skipping PL p\n\n\n"},
                  {"- p\n", "", "ill formed line 1 skipping - p\n\n\n"},
                  {"t 0 0 t1 0 w n\n", "", "ill formed line 1 skipping t 0 0 t1 0 w n\n\n\n"},
                  {"\f\n", "", "ill formed line 1 skipping \f\n\n\n"},
                  {"#\n\n  foo bar\n", "", "ill formed line 3 skipping foo bar\n\n\n"},
                  {"pl p\n  zz 1", "", "ill formed line 2 skipping zz 1\n\n"},
                  {"#\n#\n#\n#\npl p (\n", "", "bad line 5, skipping (\n\n"},
                  {"net a b\n", "net a\n", ""},
                  {"net a\nnet {x y} z\n", "net x y\n", ""},
                  {"net\n", "", "bad line 1, skipping \n"},
                  {"net (a)\n", "", "bad line 1, skipping (a)\n\n"},
                  {"pl p\nlb p l1\n", "pl p : l1 (0)\n", ""},
                  {"pl p\nlb p l1\npl p : l2\npl p\n", "pl p : l2 (0)\n", ""},
                  {"pl p : a\nlb p {}\n", "pl p (0)\n", ""},
                  {"tr t\nlb t x\n", "tr t : x [0,w[ in[] out[] rel[]\n", ""},
                  {"lb x l\n", "", "bad line 1, skipping x l\n\n"},
                  {"pl p\nlb p l extra\n", "", "bad line 2, skipping extra\n\n"},
                  {"lb\n", "", "bad line 1, skipping \n"},
                  {"pl p\nlb p\n", "", "bad line 2, skipping \n"},
              });
}

}  // namespace
}  // namespace vesk::readers
