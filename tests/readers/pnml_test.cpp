/*
 * Small PNML documents are put together from strings, read in memory, and compared with the exact
 * text of the resulting net or of the error stream. The element helpers nest: labels, delays and
 * arc types go inside a place, transition or arc, and the finished nodes go inside a page that the
 * document helper wraps. Tables of such documents then run through one check for accepted input
 * and one for refused input. The conversion of numbers is tested directly, without a document
 * around it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_helpers.hpp"
#include "readers/pnml_values.hpp"

namespace vesk::readers {
namespace {

using test::read_text;

// Nodes land directly under pnml/net/page, the only place where they count. An empty net_name
// leaves the net unnamed, and show_net then prints no "net" line, so an empty page gives an empty
// text.
std::string document(const std::string& page, const std::string& net_name = "<name><text>N</text></name>") {
  return "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
         "<net id=\"net0\" type=\"ptnet\">" +
         net_name + "<page id=\"pg\">\n" + page + "</page></net></pnml>\n";
}

std::string place(const std::string& id, const std::string& inner = "") {
  return "<place id=\"" + id + "\">" + inner + "</place>\n";
}
std::string transition(const std::string& id, const std::string& inner = "") {
  return "<transition id=\"" + id + "\">" + inner + "</transition>\n";
}
// The counter runs on through the whole test program, so no two arcs share an id. Calls joined by
// + may be evaluated in any order, so no expected text may depend on which number an arc gets.
std::string arc(const std::string& source, const std::string& target, const std::string& inner = "") {
  static int counter = 0;
  return "<arc id=\"a" + std::to_string(++counter) + "\" source=\"" + source + "\" target=\"" + target +
         "\">" + inner + "</arc>\n";
}
std::string text(const std::string& element, const std::string& value) {
  return "<" + element + "><text>" + value + "</text></" + element + ">";
}
// The bounds are a list because their number is itself under test: none, one, two and three "cn"
// elements all occur below.
std::string delay(const std::string& closure, const std::vector<std::string>& bounds) {
  std::string cns;
  for (const std::string& b : bounds) cns += "<cn>" + b + "</cn>";
  return "<delay><interval closure=\"" + closure + "\">" + cns + "</interval></delay>";
}
std::string type(const std::string& value) { return "<type value=\"" + value + "\"/>"; }

struct Case {
  std::string input;
  std::string expected;  // the net when accepted, else the error stream
};

// The error stream must be empty as well, so a mere warning on an accepted net fails the case. A
// failed expectation does not stop the loop, and the input is printed to tell the cases apart.
void check_accepted(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ReadOutcome outcome = read_text(InputNotation::Pnml, c.input);
    EXPECT_TRUE(outcome.ok) << c.input << outcome.err;
    EXPECT_EQ(outcome.net, c.expected) << c.input;
    EXPECT_EQ(outcome.err, "") << c.input;
  }
}

// The whole stream is compared, so a second message or a missing line break also fails.
void check_refused(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ReadOutcome outcome = read_text(InputNotation::Pnml, c.input);
    EXPECT_FALSE(outcome.ok) << c.input;
    EXPECT_EQ(outcome.err, c.expected) << c.input;
  }
}

// The fixed frame around a parser failure; callers give only the part in parentheses.
std::string internal(const std::string& context) {
  return "unexpected error in pnml parser (" + context + "), please report it\n";
}

TEST(PnmlValues, Conversions) {
  struct ValueCase {
    std::string text;
    bool omega_allowed;
    std::optional<std::int32_t> value;
  };
  // Leading white space is skipped and anything after the digits is ignored, so "12ab" gives 12.
  // The omega sign "w" gives -1, but only where it is allowed and only as the entire text: " w"
  // has no value. A negative number has no value, though "-0" is 0. 2147483648 is one above the
  // largest 32-bit value and gives nothing instead of wrapping round.
  const std::vector<ValueCase> cases = {
      {"12", false, 12},
      {" 12", false, 12},
      {"12 ", false, 12},
      {"12ab", false, 12},
      {"+12", false, 12},
      {"\t\n9", false, 9},
      {"w", true, -1},
      {"w", false, std::nullopt},
      {" w", true, std::nullopt},
      {"+", false, std::nullopt},
      {"", false, std::nullopt},
      {"abc", false, std::nullopt},
      {"-3", true, std::nullopt},
      {"~3", true, std::nullopt},
      {"-0", false, 0},
      {"2147483647", false, 2147483647},
      {"2147483648", false, std::nullopt},
      {"99999999999999999999", false, std::nullopt},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(pnml_int_value(c.text, c.omega_allowed), c.value) << c.text;
}

TEST(PnmlDocument, NodesLabelsAndMarkings) {
  // The tail of a transition that has no delay and no arcs: its interval defaults to [0,w[.
  const std::string t = " [0,w[ in[] out[] rel[]\n";
  // Nodes are shown in name order, not document order. The merged place p gets 2 + 5 = 7. For q
  // the markings are 1, w and 4, and w is held as -1; plain addition would give 4, so the expected
  // -1 shows that omega is treated apart. "  7 tokens" follows the number rules above and gives 7.
  check_accepted({
      {document(place("p1", text("name", "P") + text("initialMarking", "3")) + place("p2") +
                transition("t1")),
       "net N\npl P (3)\npl p2 (0)\ntr t1" + t},
      // Tabs and line feeds of a text are dropped, spaces kept; an empty name
      // falls back to the id.
      {document(place("p1", text("name", "p\n\t1")) + place("p2", text("name", "p 2")) +
                place("p3", text("name", ""))),
       "net N\npl p 2 (0)\npl p1 (0)\npl p3 (0)\n"},
      // Equal names are one node; markings add up, omega absorbs.
      {document(place("a", text("name", "p") + text("initialMarking", "2")) +
                place("b", text("name", "p") + text("initialMarking", "5")) +
                place("c", text("name", "q") + text("initialMarking", "1")) +
                place("d", text("name", "q") + text("initialMarking", "w")) +
                place("e", text("name", "q") + text("initialMarking", "4")) +
                place("f", text("initialMarking", "  7 tokens"))),
       "net N\npl f (7)\npl p (7)\npl q (-1)\n"},
      {document(place("p", text("label", "l")) + transition("t", text("label", "m") + text("name", "T"))),
       "net N\ntr T : m [0,w[ in[] out[] rel[]\npl p : l (0)\n"},
      {document("", ""), ""},
      // Only pnml/net/page children count; the last net to end names the net.
      {"<pnml><net id=\"a\"><name><text>A</text></name><page id=\"x\"><page id=\"y\">" + place("deep") +
           "</page></page></net><net id=\"b\"><name><text>B</text></name><page id=\"z\">" + place("p") +
           "<net id=\"c\"><page id=\"w\">" + place("nested") + "</page></net></page></net></pnml>",
       "net B\npl p (0)\n"},
      {"<other><net id=\"n\"><page id=\"p\">" + place("p") + "</page></net></other>", ""},
  });
}

TEST(PnmlDocument, Intervals) {
  // Both lambdas concern the same lone transition t: this one builds its document, the next one
  // the text expected for it.
  const auto net_with = [](const std::string& inner) { return document(transition("t", inner)); };
  const auto shown = [](const std::string& interval) {
    return "net N\ntr t " + interval + " in[] out[] rel[]\n";
  };
  // With a single bound the upper end is infinite, and "w" as upper bound is shown open even under
  // "closed". An empty "cn" is passed over, so {"", "6"} makes 6 the lower bound, and of 1, 8, 9
  // the outer two count. An empty closure leaves the default [0,w[ whatever the bounds are. Two
  // transitions of one name keep the intersection: [1,5] and [3,9] give [3,5].
  check_accepted({
      {net_with(delay("closed", {"2", "5"})), shown("[2,5]")},
      {net_with(delay("open", {"2", "5"})), shown("]2,5[")},
      {net_with(delay("closed-open", {"2", "5"})), shown("[2,5[")},
      {net_with(delay("open-closed", {"2", "5"})), shown("]2,5]")},
      {net_with(delay("closed", {"3", "3"})), shown("[3,3]")},
      {net_with(delay("closed", {"4", "w"})), shown("[4,w[")},
      {net_with(delay("open", {"4"})), shown("]4,w[")},
      {net_with(delay("closed", {"", "6"})), shown("[6,w[")},
      {net_with(delay("closed", {"1", "8", "9"})), shown("[1,9]")},
      {net_with(delay("closed", {"\n   1\n  ", " 2 "})), shown("[1,2]")},
      {net_with(delay("closed", {"0", "1073741822"})), shown("[0,1073741822]")},
      {net_with(delay("", {"2", "5"})), shown("[0,w[")},
      {document(transition("t", delay("closed", {"1", "5"})) +
                transition("u", text("name", "t") + delay("closed", {"3", "9"}))),
       shown("[3,5]")},
  });
  // The largest bound accepted above is 1073741822, and one more is refused on either side. "w" is
  // refused as a lower bound, and " w" as an upper one because of its blank. With both a bad bound
  // and a bad closure the bound is reported, so bounds are converted first. In the last case the
  // second t has an unknown closure, and two messages are expected in this order.
  check_refused({
      {net_with(delay("open", {"3", "3"})), "empty interval for transition t\n"},
      {net_with(delay("closed-open", {"0", "0"})), "empty interval for transition t\n"},
      {net_with(delay("open", {"0", "0"})), "empty interval for transition t\n"},
      {net_with(delay("closed", {"5", "2"})), "empty interval for transition t\n"},
      {net_with(delay("closed", {"0", "1073741823"})), "illegal bound in interval for transition t\n"},
      {net_with(delay("closed", {"1073741823", "w"})), "illegal bound in interval for transition t\n"},
      {net_with(delay("closed", {})), internal("bad int conversion ()")},
      {net_with(delay("closed", {"w", "3"})), internal("bad int conversion (w)")},
      {net_with(delay("closed", {"-1", "3"})), internal("bad int conversion (-1)")},
      {net_with(delay("closed", {"1", " w"})), internal("bad int conversion ( w)")},
      {net_with(delay("Closed", {"1", "2"})), internal("unknown interval closure Closed")},
      {net_with(delay("Closed", {"x", "2"})), internal("bad int conversion (x)")},
      {document(transition("t", delay("closed", {"1", "2"})) +
                transition("u", text("name", "t") + delay("odd", {"1"}))),
       "empty time interval for transition t\n" + internal("unknown interval closure odd")},
  });
}

TEST(PnmlDocument, ArcKindsAndOrder) {
  // The first arc stands before its nodes, so ends can be resolved only once the nodes are known.
  // The lists come out in document order. Read "p?-1" as kind "?-" with weight 1, but "p*-1" as
  // kind "*" with weight -1, from the inscription "w". "read" and "test" give the same kind, and
  // an unknown type counts as ordinary. An arc between transitions becomes a relation kept on its
  // target and naming its source, and repeated ones are kept.
  check_accepted({
      {document(arc("p", "t") + place("p") + transition("t") + arc("p", "t", type("read")) +
                arc("p", "t", type("test") + text("inscription", "2")) + arc("p", "t", type("inhibitor")) +
                arc("p", "t", type("stopwatch")) + arc("p", "t", type("stopwatchinhibitor")) +
                arc("p", "t", type("normal") + text("inscription", "w")) +
                arc("t", "p", type("bogus") + text("inscription", "4"))),
       "net N\npl p (0)\ntr t [0,w[ in[p*1 p?1 p?2 p?-1 p!1 p!-1 p*-1] out[p*4] rel[]\n"},
      {document(transition("t") + transition("u") + arc("t", "u") + arc("t", "u", type("enabling")) +
                arc("u", "u", type("disabling")) + arc("t", "u")),
       "net N\ntr t [0,w[ in[] out[] rel[]\ntr u [0,w[ in[] out[] rel[6:t 0:t 1:u 6:t]\n"},
      // An arc's ends are ids: a place whose name differs from its id.
      {document(place("pid", text("name", "P")) + transition("tid", text("name", "T")) +
                arc("tid", "pid", text("name", "x"))),
       "net N\npl P (0)\ntr T [0,w[ in[] out[P*1] rel[]\n"},
  });
}

TEST(PnmlDocument, Errors) {
  // A valid pair of nodes, so that each refusal below comes from what is appended to it.
  const std::string nodes = place("p") + transition("t");
  // "net0" is an id in the document but not that of a node, so an arc may not start there. An
  // enabling arc needs a transition at both ends, and an arc between two places has no meaning. Of
  // two bad markings only the first is reported. The merged marking 2147483647 + 1 is refused
  // instead of overflowing. In the clash case y and z both bear the name of place x, hence the
  // same message twice.
  check_refused({
      {"", internal("no element found @1:0")},
      {document(nodes + arc("p", "x")), "undefined arc source or target in pnml file\n"},
      {document(nodes + arc("net0", "t")), "undefined arc source or target in pnml file\n"},
      {document(nodes + arc("p", "t", type("enabling"))), internal("unknown arc type")},
      {document(nodes + place("q") + arc("p", "q")), internal("arc description")},
      {document(nodes + arc("t", "p", text("inscription", "abc"))), internal("bad int conversion (abc)")},
      {document(nodes + arc("p", "t", text("inscription", "-2"))), internal("bad int conversion (-2)")},
      {document(place("p", text("initialMarking", "x")) + place("q", text("initialMarking", "y"))),
       internal("bad int conversion (x)")},
      {document(place("p", text("initialMarking", "~3"))), internal("bad int conversion (~3)")},
      {document(place("a", text("name", "p") + text("initialMarking", "2147483647")) +
                place("b", text("name", "p") + text("initialMarking", "1"))),
       "marking too large for place p\n"},
      // A name clash is written at once; the rest is still parsed, and a
      // later XML error is not reported.
      {document(place("x") + transition("y", text("name", "x")) + transition("z", text("name", "x"))) +
           "<bad",
       "a transition and a place share the same name: x\na transition and a place share the same name: x\n"},
      {document("<place><name><text>p</text></name></place>"),
       "missing attribute \"id\" in pnml element place\n"},
      {document("<arc id=\"a\" source=\"p\"/>"), "missing attribute \"target\" in pnml element arc\n"},
  });
  // The first 120 characters end inside the net's name, so several elements are still open when
  // the input stops. Only the start of the message is checked, and its context is left open.
  const test::ReadOutcome truncated = read_text(InputNotation::Pnml, document(nodes).substr(0, 120));
  EXPECT_FALSE(truncated.ok);
  EXPECT_TRUE(truncated.err.starts_with("unexpected error in pnml parser (")) << truncated.err;
}

TEST(PnmlDocument, TextsStraddlingReadChunks) {
  // The 300 places push this name far into the input, and its length makes it span several pieces
  // if the parser hands text over in parts. A piece lost or taken alone would change the name, or
  // the five-digit marking.
  const std::string long_name(9000, 'n');
  std::string page;
  for (int i = 0; i < 300; ++i) page += place("p" + std::to_string(i), text("initialMarking", "1"));
  page += place("long", text("name", long_name) + text("initialMarking", "12345"));
  const test::ReadOutcome outcome = read_text(InputNotation::Pnml, document(page));
  // The net text stays empty after a failure, so the searches below would only add noise.
  ASSERT_TRUE(outcome.ok) << outcome.err;
  EXPECT_NE(outcome.net.find("pl " + long_name + " (12345)\n"), std::string::npos);
  EXPECT_NE(outcome.net.find("pl p299 (1)\n"), std::string::npos);
}

}  // namespace
}  // namespace vesk::readers
