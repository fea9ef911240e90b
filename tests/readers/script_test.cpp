/*
 * Net scripts are run through the reading stage and judged by the live nodes of the net on top of
 * the stack, or by the exact error stream. Most scripts are single strings written to a fresh
 * scratch directory; the inclusion tests lay out a small tree of files so that relative paths,
 * line numbers and file names in messages can be checked. The composition tests rely on the naming
 * scheme: each operand's nodes get its position as a suffix, and fused nodes join their names with
 * "|". One test looks at node addresses instead of text, and the path functions are called
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/script.hpp"
#include "script_helpers.hpp"

namespace vesk::readers {
namespace {

using test::read_file;
using test::ScratchDirectory;

struct Case {
  std::string script;
  std::string expected;  // the live net when accepted, else the error stream
};

// The outcome holds only strings, so the directory can be removed on return. A directory for each
// script keeps files of one case from being seen by another.
test::ScriptOutcome run_script_text(const std::string& script) {
  ScratchDirectory dir;
  return read_file(InputNotation::Tpn, dir.write("main.tpn", script));
}

// Absorbed nodes are absent from the text compared here, so a node that was fused must not
// reappear under its old name.
void check_accepted(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ScriptOutcome outcome = run_script_text(c.script);
    EXPECT_TRUE(outcome.ok) << c.script << outcome.err;
    EXPECT_EQ(outcome.net, c.expected) << c.script;
    EXPECT_EQ(outcome.err, "") << c.script;
  }
}

// The input is refused only if reading throws Bye, and the messages written before that must match
// exactly.
void check_refused(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const test::ScriptOutcome outcome = run_script_text(c.script);
    EXPECT_FALSE(outcome.ok) << c.script;
    EXPECT_EQ(outcome.err, c.expected) << c.script;
  }
}

TEST(ScriptLines, NotationLinesBuildTheTopNet) {
  // A later "net" line renames the same net, so "second" wins and place p stays. Places named only
  // in an arc list are created with marking 0. Keywords may stand in braces like any other name.
  check_accepted({
      {"", ""},
      {"new\n", ""},
      {"net first\n  # comment\n#x\n \t\npl p (2)\nnet second\n", "net second\npl p (2)\n"},
      {"tr t [1,2] p -> q\nlb t l\n{net} n",
       "net n\npl p (0)\npl q (0)\ntr t : l [1,2] in[p*1] out[q*1] rel[]\n"},
      // The start-up net stays below the pushed one and is never read.
      {"pl p\nnew\npl q\n", "pl q (0)\n"},
  });
}

TEST(ScriptCompositions, SyncFusesEqualLabelsAcrossNets) {
  // Operands are numbered from the lowest net taken, and an unnamed net contributes just ".1". A
  // fused transition keeps the intersection of the intervals, here [1,5] and [2,7] giving [2,5].
  // Two transitions against two give four. Without a number sync takes one net, and with 0 or a
  // negative number the result is an empty net named "()", pushed above the nets that were there.
  check_accepted({
      {"net a\ntr t : e [1,5] p -> q\npl p (1)\nnew\nnet b\ntr u : e [2,7] r -> s\nsync 2\n",
       "net (a.1 | b.2)\npl p.1 (1)\npl q.1 (0)\npl r.2 (0)\npl s.2 (0)\n"
       "tr t.1|u.2 : e [2,5] in[p.1*1 r.2*1] out[q.1*1 s.2*1] rel[]\n"},
      // Every pair of equally labelled transitions of two nets fuses.
      {"tr t1 : e\ntr t2 : e\nnew\ntr u1 : e\ntr u2 : e\nsync 2\n",
       "net (.1 | .2)\ntr t1.1|u1.2 : e [0,w[ in[] out[] rel[]\ntr t1.1|u2.2 : e [0,w[ in[] out[] rel[]\n"
       "tr t2.1|u1.2 : e [0,w[ in[] out[] rel[]\ntr t2.1|u2.2 : e [0,w[ in[] out[] rel[]\n"},
      // Products fold from the top of the stack; a net without the label
      // takes no part, and transitions of one net never fuse together.
      {"net a\ntr x : e\nnew\nnet b\ntr y : e\nnew\nnet c\ntr z : e\nsync 3\n",
       "net (a.1 | b.2 | c.3)\ntr x.1|y.2|z.3 : e [0,w[ in[] out[] rel[]\n"},
      {"net a\ntr x : e\nnew\nnet b\ntr y\ntr v : f\nnew\nnet c\ntr z : e\ntr w : e\nsync 3\n",
       "net (a.1 | b.2 | c.3)\ntr v.2 : f [0,w[ in[] out[] rel[]\ntr x.1|w.3 : e [0,w[ in[] out[] rel[]\n"
       "tr x.1|z.3 : e [0,w[ in[] out[] rel[]\ntr y.2 [0,w[ in[] out[] rel[]\n"},
      {"net a\ntr t : e p ->\nsync\n", "net (a.1)\npl p.1 (0)\ntr t.1 : e [0,w[ in[p.1*1] out[] rel[]\n"},
      {"tr t\nsync 0\n", "net ()\n"},
      {"tr t\nmerge -1\n", "net ()\n"},
  });
}

TEST(ScriptCompositions, MergeAndChain) {
  // merge leaves nodes of equal label apart, while chain fuses places only. When one place has
  // several partners its marking goes into each result: p has 1, r has 5 and q has 2, which gives
  // 3 and 7. Over three nets the sum runs on, 1 + 2 + 4 = 7. Arcs from either net end at the fused
  // place.
  check_accepted({
      {"net a\ntr t : e p ->\nnew\nnet b\ntr u : e p ->\nmerge 2\n",
       "net (a.1 b.2)\npl p.1 (0)\npl p.2 (0)\ntr t.1 : e [0,w[ in[p.1*1] out[] rel[]\n"
       "tr u.2 : e [0,w[ in[p.2*1] out[] rel[]\n"},
      // chain fuses equally labelled places, adding their markings; the
      // transitions keep their intervals.
      {"net a\npl p : l (1)\ntr t [3,4] p ->\nnew\nnet b\npl q : l (2)\ntr u -> q\nchain 2\n",
       "net (a.1 ; b.2)\npl p.1|q.2 : l (3)\ntr t.1 [3,4] in[p.1|q.2*1] out[] rel[]\n"
       "tr u.2 [0,w[ in[] out[p.1|q.2*1] rel[]\n"},
      {"pl p : l (1)\npl r : l (5)\nnew\npl q : l (2)\nchain 2\n",
       "net (.1 ; .2)\npl p.1|q.2 : l (3)\npl r.1|q.2 : l (7)\n"},
      {"pl p : l (1)\nnew\npl q : l (2)\nnew\npl s : l (4)\nchain 3\n",
       "net (.1 ; .2 ; .3)\npl p.1|q.2|s.3 : l (7)\n"},
      // Unlabelled places and a label without partner are only renamed.
      {"pl p (1) -> t\nnew\npl q : m\nchain 2\n",
       "net (.1 ; .2)\npl p.1 (1)\npl q.2 : m (0)\ntr t.1 [0,w[ in[p.1*1] out[] rel[]\n"},
  });
}

TEST(ScriptCompositions, RelationsFollowTheFusedTransitions) {
  // "pr t > w" is kept on w, the lower transition, as an entry naming t; that is why the rel lists
  // below sit on the second name of each pr line. Such entries must follow t when it is fused. In
  // the case of a list turned round, c would show 6:b 6:a before merge, because the newest entry
  // comes first.
  check_accepted({
      // w.1's entry for t.1 designates the fused t.1|u.2; no t.1 is made.
      {"tr t : a\ntr w\npr t > w\nnew\ntr u : a\nsync 2\n",
       "net (.1 | .2)\ntr t.1|u.2 : a [0,w[ in[] out[] rel[]\ntr w.1 [0,w[ in[] out[] rel[6:t.1|u.2]\n"},
      // A partner fused twice fans out into two entries.
      {"tr t1 : e\ntr t2 : e\nnew\ntr u : e\ntr v\npr u > v\nsync 2\n",
       "net (.1 | .2)\ntr t1.1|u.2 : e [0,w[ in[] out[] rel[]\ntr t2.1|u.2 : e [0,w[ in[] out[] rel[]\n"
       "tr v.2 [0,w[ in[] out[] rel[6:t1.1|u.2 6:t2.1|u.2]\n"},
      // Without fusion every entry is bound by name in the composed net.
      {"tr a\ntr b\npr a > b\nnew\ntr c\npr c > c\nmerge 2\n",
       "net (.1 .2)\ntr a.1 [0,w[ in[] out[] rel[]\ntr b.1 [0,w[ in[] out[] rel[6:a.1]\n"
       "tr c.2 [0,w[ in[] out[] rel[6:c.2]\n"},
      // Rebinding by name turns a relation list around.
      {"tr a\ntr b\ntr c\npr a > c\npr b > c\nmerge\n",
       "net (.1)\ntr a.1 [0,w[ in[] out[] rel[]\ntr b.1 [0,w[ in[] out[] rel[]\ntr c.1 [0,w[ in[] out[] "
       "rel[6:a.1 6:b.1]\n"},
      {"tr a\ntr b\npr a > b\nnew\ntr c\nchain 2\n",
       "net (.1 ; .2)\ntr a.1 [0,w[ in[] out[] rel[]\ntr b.1 [0,w[ in[] out[] rel[6:a.1]\n"
       "tr c.2 [0,w[ in[] out[] rel[]\n"},
  });
}

TEST(ScriptStack, RenAndDup) {
  // In "ren b/a" the new label comes first, and places are relabelled along with transitions. An
  // empty new label removes the old one. All pairs apply to the original labels at once: "c/b b/a"
  // turns a into b but not on into c. When two pairs name the same old label the later wins, so
  // "c/a d/a" gives d. A pair that matches nothing is no error. Lines after dup change only the
  // copy, so p.2 has 3 tokens and p.1 none.
  check_accepted({
      {"pl p : a\ntr t1 : a\ntr t2 : a\nren b/a\n",
       "pl p : b (0)\ntr t1 : b [0,w[ in[] out[] rel[]\ntr t2 : b [0,w[ in[] out[] rel[]\n"},
      {"tr t : a\ntr u\nren /a\n", "tr t [0,w[ in[] out[] rel[]\ntr u [0,w[ in[] out[] rel[]\n"},
      {"tr t : a\nren c/a d/a\n", "tr t : d [0,w[ in[] out[] rel[]\n"},
      {"tr x : a\ntr y : b\nren c/b b/a\n",
       "tr x : b [0,w[ in[] out[] rel[]\ntr y : c [0,w[ in[] out[] rel[]\n"},
      {"tr x : a\nren   in / a {o ut}/{}  \nren\nren z/q\n", "tr x : in [0,w[ in[] out[] rel[]\n"},
      // The duplicate is independent of the net below it.
      {"net n\ntr t : a p ->\ndup\nren b/a\npl p (3)\nmerge 2\n",
       "net (n.1 n.2)\npl p.1 (0)\npl p.2 (3)\ntr t.1 : a [0,w[ in[p.1*1] out[] rel[]\n"
       "tr t.2 : b [0,w[ in[p.2*1] out[] rel[]\n"},
      // Absorbed transitions stay absorbed in a duplicate.
      {"tr t : e\nnew\ntr u : e\nsync 2\ndup\n", "net (.1 | .2)\ntr t.1|u.2 : e [0,w[ in[] out[] rel[]\n"},
  });
  // The net has a label, an interval, arcs and a relation, so a copy that dropped or reordered one
  // of them would change the text.
  const std::string script = "net n\npl p (1)\ntr t : a [1,3] p -> q\ntr u\npr t > u\n";
  EXPECT_EQ(run_script_text(script + "dup\n").net, run_script_text(script).net);
}

TEST(ScriptStack, DupArcsDesignateTheDuplicatesOwnNodes) {
  // Arcs hold pointers to nodes, and a copy still pointing into the net below would print the same
  // names. Only comparing addresses within the returned net can tell, so this test reads the net
  // itself instead of going through the text helpers.
  std::istringstream input("pl p (1)\ntr t p -> q\npr t > t\ndup\n");
  std::ostringstream err;
  ParsedNet net = read_input_net(InputNotation::Tpn, input, "", err);
  const TransitionNode& t = transition_node(*find_node(net, "t"));
  // The sizes are asserted because the elements are indexed below.
  ASSERT_EQ(t.inputs.size(), 1u);
  ASSERT_EQ(t.relations.size(), 1u);
  EXPECT_EQ(t.inputs[0].node, find_node(net, "p"));
  EXPECT_EQ(t.outputs[0].node, find_node(net, "q"));
  EXPECT_EQ(t.relations[0].target, find_node(net, "t"));
}

TEST(ScriptErrors, InstructionMessagesNameTheLine) {
  // A comment is allowed only on its own line, so "# push" after new is garbage. The start-up net
  // counts: after one new the stack holds two, too few for sync 3. A count beyond 32 bits still
  // ends as "too small". Extensions are matched with their case, and a dot in a directory name
  // does not make one. For the name clashes, node {t.1|u} of the second net becomes t.1|u.2,
  // exactly the name that fusing t.1 with u.2 produces.
  check_refused({
      {"dup x\n", "garbage found after dup instruction, line 1\n"},
      {"new x\n", "garbage found after new instruction, line 1\n"},
      {"\nnew # push\n", "garbage found after new instruction, line 2\n"},
      {"sync x\n", "missing sync integer arg, line 1\n"},
      {"sync 2x\n", "garbage found after sync instruction, line 1\n"},
      {"merge y\n", "missing merge integer arg, line 1\n"},
      {"merge 1 1\n", "garbage found after merge instruction, line 1\n"},
      {"chain -\n", "missing chain integer arg, line 1\n"},
      {"chain 1;\n", "garbage found after chain instruction, line 1\n"},
      {"new\nsync 3\n", "stack too small to sync, line 2\n"},
      {"merge 2\n", "stack too small to merge, line 1\n"},
      {"chain 2\n", "stack too small to merge, line 1\n"},
      {"sync 99999999999\n", "stack too small to sync, line 1\n"},
      {"ren x y\n", "bad line 1, skipping x y\n\n"},
      {"ren  x/\n", "bad line 1, skipping x/\n\n"},
      {"ren a/b /\n", "bad line 1, skipping a/b /\n\n"},
      {"load\n", "missing filename in load instruction, line 1\n"},
      {"source  \n", "missing filename in source instruction, line 1\n"},
      {"load net1.NET\n", "unknown file format NET, line 1\n"},
      {"load net1\n", "unknown file format , line 1\n"},
      {"load d.x/a\n", "unknown file format , line 1\n"},
      {"load x.pnml\n", "unknown file format pnml, line 1\n"},
      {"\n# c\nfoo bar\n", "ill formed line 3 skipping foo bar\n\n\n"},
      {"Net x", "ill formed line 1 skipping Net x\n\n"},
      {"lb q in\n", "bad line 1, skipping q in\n\n"},
      {"tr t : e [0,1]\nnew\ntr u : e [2,3]\nsync 2\n", "empty time interval for transition t.1|u.2\n"},
      {"tr t : e\nnew\ntr u : e\npl {t.1|u}\nsync 2\n",
       "a transition and a place share the same name: t.1|u.2\n"},
      // A fusion may not take over a node that already bears its name.
      {"tr t : e\nnew\ntr u : e\ntr {t.1|u}\nsync 2\n",
       "fusion gives a name that is already taken: t.1|u.2\n"},
      {"pl p : e\nnew\npl q : e\npl {p.1|q}\nchain 2\n",
       "fusion gives a name that is already taken: p.1|q.2\n"},
  });
}

TEST(ScriptFiles, LoadAndSourceResolveAgainstTheIncludingFile) {
  ScratchDirectory dir;
  const std::string root = dir.path().string();
  dir.write("dir/a.net", "net a\ntr t : e p ->\n");
  dir.write("dir/sub/b.net", "net b\n\ntr u : e q ->\n");
  // This path is relative to the script that contains it, so it means dir/sub/b.net although the
  // run starts in dir.
  dir.write("dir/sub/pair.tpn", "{load} b.net\n");
  dir.write("dir/part.tpn", "pl p (1)\n\n");
  // load pushes a net, and so does the load inside the sourced script, which gives sync its two
  // operands. The last source adds p to the composed net on top, so p has no suffix. Words after
  // the file name are ignored.
  const auto main_script =
      dir.write("dir/main.tpn", "load a.net\nsource sub/pair.tpn\nsync 2\nsource part.tpn some words\n");
  const test::ScriptOutcome outcome = read_file(InputNotation::Tpn, main_script);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.net,
            "net (a.1 | b.2)\npl p (1)\npl p.1 (0)\npl q.2 (0)\ntr t.1|u.2 : e [0,w[ in[p.1*1 q.2*1] out[] "
            "rel[]\n");

  // Numbering resumes in the including file; errors inside an included file
  // name it.
  dir.write("dir/sub/x.net", "net x\npl p (1)\n\n\n\n\nsource y.tpn\n");
  const auto missing = dir.write("dir/m2.tpn", "load sub/x.net\n");
  EXPECT_EQ(
      read_file(InputNotation::Tpn, missing).err,
      "cannot open sourced file: " + root + "/dir/sub/y.tpn, line 7, in file " + root + "/dir/sub/x.net\n");
  const auto resumed = dir.write("dir/m3.tpn", "source part.tpn\nnew x\n");
  EXPECT_EQ(read_file(InputNotation::Tpn, resumed).err, "garbage found after new instruction, line 2\n");
  dir.write("dir/bad.net", "pl p\n\ntr t [\n");
  const auto bad_line = dir.write("dir/m4.tpn", "\nload bad.net\n");
  EXPECT_EQ(read_file(InputNotation::Tpn, bad_line).err, "bad line 3, skipping [\n\n");
  const auto in_file = dir.write("dir/m5.tpn", "source sub/s.tpn\n");
  // The new leaves two nets on the stack, and sync 5 on the next line asks for more.
  dir.write("dir/sub/s.tpn", "new\nsync 5\n");
  EXPECT_EQ(read_file(InputNotation::Tpn, in_file).err,
            "stack too small to sync, line 2, in file " + root + "/dir/sub/s.tpn\n");
  const auto directory = dir.write("dir/m6.tpn", "load sub.net\n");
  // The name has a valid extension and exists, but as a directory, which must be refused like a
  // file that cannot be opened.
  std::filesystem::create_directories(dir.path() / "dir/sub.net");
  EXPECT_EQ(read_file(InputNotation::Tpn, directory).err,
            "cannot open sourced file: " + root + "/dir/sub.net, line 1\n");
}

TEST(ScriptFiles, SelfInclusionStopsAtTheDepthLimit) {
  ScratchDirectory dir;
  // Without a limit this script would include itself endlessly. At the limit the inclusion is
  // refused with the message for an unopenable file, written once and not again for each level
  // left; the path appears twice because the file is both includer and included.
  const auto self = dir.write("self.tpn", "source self.tpn\n");
  const test::ScriptOutcome outcome = read_file(InputNotation::Tpn, self);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.err, "cannot open sourced file: " + self + ", line 1, in file " + self + "\n");
}

TEST(ScriptPaths, ExtensionsAndResolution) {
  EXPECT_EQ(script_file_extension("nets/a.net"), "net");
  EXPECT_EQ(script_file_extension("a.b.tpn"), "tpn");
  // No extension is found when the dot is the first or last character of the file name, or belongs
  // to a directory.
  for (const char* none : {"a", ".net", "a.", "d.x/a", ""})
    EXPECT_EQ(script_file_extension(none), "") << none;

  // Each row is the including file, the name given and the path expected. The name replaces
  // everything after the last slash, "..", is kept as written, and a doubled slash shrinks to one.
  // An including file in the root keeps its leading slash, and an absolute name is used unchanged.
  const std::vector<std::vector<std::string>> cases = {
      {"dir/main.tpn", "sub/x.net", "dir/sub/x.net"},
      {"main.tpn", "sub/x.net", "sub/x.net"},
      {"", "x.net", "x.net"},
      {"/home/n/main.tpn", "x.ndr", "/home/n/x.ndr"},
      {"/main.tpn", "x.ndr", "/x.ndr"},
      {"dir/a/b.tpn", "../c.tpn", "dir/a/../c.tpn"},
      {"dir//m.tpn", "x.net", "dir/x.net"},
      {"dir/m.tpn", "/abs/x.net", "/abs/x.net"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_included_path(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

}  // namespace
}  // namespace vesk::readers
