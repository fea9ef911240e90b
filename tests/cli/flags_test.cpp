/*
 * Feeds argument lists to parse_command_line and checks what comes back: the option cells, the two
 * text streams and whether Bye was thrown. run_pass does this for all the tests and packs the
 * results into one Outcome, starting from fresh cells so that no case sees another's settings.
 * Accepted cases carry a predicate over the final cells, refused cases the message expected before
 * the usage text. Several flags appear in both orders, because a later flag may override, keep or
 * reset what an earlier one wrote.
 */
#include "cli/flags.hpp"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/usage.hpp"
#include "net/failures.hpp"

namespace vesk::cli {
namespace {

using Args = std::vector<std::string>;

// What one pass leaves behind. After a refusal end still holds its initial finished, so refused
// has to be looked at first.
struct Outcome {
  options::OptionCells cells;
  std::string out;
  std::string err;
  bool refused = false;
  CommandLineEnd end = CommandLineEnd::finished;
};

Outcome run_pass(const Args& args) {
  Outcome outcome;
  outcome.cells.version_banner = options::compose_version_banner();
  std::ostringstream out;
  std::ostringstream err;
  try {
    // The cells are passed by reference and both streams live outside the try block, so whatever
    // was written before a throw is still there to be checked.
    outcome.end = parse_command_line(args, outcome.cells, out, err);
  } catch (const Bye&) {
    outcome.refused = true;
  }
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Brackets keep empty and blank arguments visible in a failure message: {"-c", ""} becomes [-c][].
std::string joined(const Args& args) {
  std::string text;
  for (const auto& a : args) text += "[" + a + "]";
  return text;
}

// The expected usage comes from print_usage itself, so rewording the usage does not break the
// refusal cases.
std::string usage_text() {
  std::ostringstream usage;
  print_usage(usage);
  return usage.str();
}

struct AcceptedCase {
  Args args;
  std::function<bool(const options::OptionCells&)> holds;
};

// A mode flag rewrites some cells of earlier flags and leaves others. -W clears class_inclusion,
// so -incl -W ends without it and -W -incl with it, but -incl -V keeps it. -F1 is stored as mode
// -F plus f1_variant: a later -F clears the variant, a later -D does not. Output kinds are simply
// overwritten, though -kf 5 -aut still keeps ktz_level 5.
TEST(CommandLine, AcceptedArgumentForms) {
  // Numbers may have leading blanks, a plus sign or trailing text: " 5" and "+5" give 5, and a
  // grid of "3x" gives 3/1. A nonzero -c clears stopping_test and -c 0 sets it again, while -s
  // writes it directly, so -s 1 -c 10 ends at 0 and -c 10 -s 1 ends at 1. The largest limit tried,
  // 2147483647, is the top of a signed 32-bit integer.
  const std::vector<AcceptedCase> cases = {
      {{}, [](const options::OptionCells& c) {
         // An empty command line leaves the starting values: -? stands for a mode not chosen yet,
         // and the grid 0/0 differs from the 0/1 that -grid 0 writes, so the two can be told
         // apart.
         return c.mode_family == "-?" && c.mode_flag == "-?" && c.stopping_test == 1 && c.state_limit == 0 &&
                c.polyhedra_int_size == 2 && c.grid.numerator == 0 && c.grid.denominator == 0 &&
                c.sp_encoding == -1 && c.input_format == "?" && c.output_kind == options::OutputKind::unset &&
                c.data_module_net && c.digest && c.liveness && c.explore;
       }},
      // Limits and the stopping test: the last write wins.
      {{"-c", "10"}, [](const options::OptionCells& c) { return c.state_limit == 10 && c.stopping_test == 0; }},
      {{"-c", "0"}, [](const options::OptionCells& c) { return c.state_limit == 0 && c.stopping_test == 1; }},
      {{"-s", "1", "-c", "10"}, [](const options::OptionCells& c) { return c.stopping_test == 0; }},
      {{"-c", "10", "-s", "1"}, [](const options::OptionCells& c) { return c.stopping_test == 1; }},
      {{"-b", "3"}, [](const options::OptionCells& c) { return c.marking_bound == 3 && c.stopping_test == 0; }},
      {{"-t", "+5"}, [](const options::OptionCells& c) { return c.time_limit == 5 && c.stopping_test == 0; }},
      {{"-t", " 5"}, [](const options::OptionCells& c) { return c.time_limit == 5; }},
      {{"-m", "4", "-en", "2"},
       [](const options::OptionCells& c) {
         // -m and -en leave stopping_test at 1, whereas -b 3 and -t +5 clear it.
         return c.multi_enabledness_limit == 4 && c.enabled_lower_bound == 2 && c.stopping_test == 1;
       }},
      {{"-s", "1x"}, [](const options::OptionCells& c) { return c.stopping_test == 1; }},
      {{"-pk", "2.5"}, [](const options::OptionCells& c) { return c.polyhedra_int_size == 2; }},
      {{"-pk", "3"}, [](const options::OptionCells& c) { return c.polyhedra_int_size == 3; }},
      {{"-sc", "7"}, [](const options::OptionCells& c) { return c.sc_value == 7; }},
      {{"-c", "2147483647"}, [](const options::OptionCells& c) { return c.state_limit == 2147483647; }},
      {{"-kf", "5"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::ktz && c.ktz_level == 5; }},
      {{"-kf", "5", "-aut"},
       [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::aut && c.ktz_level == 5; }},
      {{"-kf", "3", "-v"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::verbose; }},
      // Grid.
      {{"-grid", "3"}, [](const options::OptionCells& c) { return c.grid.numerator == 3 && c.grid.denominator == 1; }},
      {{"-grid", "3/2"}, [](const options::OptionCells& c) { return c.grid.numerator == 3 && c.grid.denominator == 2; }},
      {{"-grid", "0"}, [](const options::OptionCells& c) { return c.grid.numerator == 0 && c.grid.denominator == 1; }},
      {{"-grid", "3x"}, [](const options::OptionCells& c) { return c.grid.numerator == 3 && c.grid.denominator == 1; }},
      // Encodings.
      {{"-sp", "3", "-tp", "0", "-wp", "1"},
       [](const options::OptionCells& c) { return c.sp_encoding == 3 && c.tp_encoding == 0 && c.wp_encoding == 1; }},
      // Switches.
      {{"-debug"}, [](const options::OptionCells& c) { return c.debug && c.stats; }},
      {{"-stats"}, [](const options::OptionCells& c) { return !c.debug && c.stats; }},
      {{"-df", "-bf"}, [](const options::OptionCells& c) { return !c.depth_first; }},
      {{"-bf", "-df"}, [](const options::OptionCells& c) { return c.depth_first; }},
      {{"-p", "-g", "-d", "-r", "-ls", "-lt", "-fsw"},
       [](const options::OptionCells& c) {
         // explore, liveness and digest start out true, so three of these flags switch something
         // off; the other four cells end up switched on.
         return !c.explore && !c.liveness && !c.digest && c.relax_unbounded && c.label_state_props &&
                c.label_transition_props && c.use_polyhedra;
       }},
      {{"-q", "-v"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::verbose; }},
      {{"-aut", "-q"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::digest_only; }},
      {{"-k"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::ktz; }},
      {{"-e"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::mec; }},
      {{"-a"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::aut; }},
      {{"-alt"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::alt; }},
      {{"-bcg"}, [](const options::OptionCells& c) { return c.output_kind == options::OutputKind::bcg; }},
      {{"-NET", "-TTS"}, [](const options::OptionCells& c) { return c.input_format == "tts"; }},
      {{"-PNML"}, [](const options::OptionCells& c) { return c.input_format == "pnml"; }},
      {{"-NDR"}, [](const options::OptionCells& c) { return c.input_format == "ndr"; }},
      {{"-TPN"}, [](const options::OptionCells& c) { return c.input_format == "tpn"; }},
      // Mode flags and the forgetting options.
      {{"-tc"}, [](const options::OptionCells& c) { return c.forget_time && c.mode_family == "-?"; }},
      {{"-tc", "-W"}, [](const options::OptionCells& c) { return !c.forget_time && c.forget_priorities; }},
      {{"-W", "-tc"}, [](const options::OptionCells& c) { return c.forget_time; }},
      {{"-pr", "-R"}, [](const options::OptionCells& c) { return !c.forget_priorities && c.forget_time; }},
      {{"-R", "-pr"}, [](const options::OptionCells& c) { return c.forget_priorities; }},
      {{"-sw", "-dt", "-inh", "-S"},
       [](const options::OptionCells& c) { return !c.forget_stopwatch && !c.forget_data && !c.forget_inhibitors; }},
      {{"-C"},
       [](const options::OptionCells& c) {
         // -C sets three forgetting cells at once and puts the threshold at 0, which is why -Cm 4
         // followed by -C ends at 0.
         return c.mode_family == "-C" && c.mode_flag == "-C" && c.forget_time && c.forget_priorities &&
                c.forget_inhibitors && c.coverability_threshold == 0;
       }},
      {{"-Cm", "4"},
       [](const options::OptionCells& c) {
         // -Cm shares the family -C, so mode_flag is what tells them apart. A later -R changes the
         // family but keeps the threshold 4, so a nonzero threshold alone does not show that a -C
         // mode is in force.
         return c.mode_family == "-C" && c.mode_flag == "-Cm" && c.coverability_threshold == 4 &&
                c.forget_inhibitors;
       }},
      {{"-Cm", "4", "-C"}, [](const options::OptionCells& c) { return c.coverability_threshold == 0; }},
      {{"-Cm", "4", "-R"},
       [](const options::OptionCells& c) { return c.coverability_threshold == 4 && c.mode_family == "-R"; }},
      {{"-F1"}, [](const options::OptionCells& c) { return c.mode_flag == "-F" && c.mode_family == "-F" && c.f1_variant; }},
      {{"-F1", "-F"}, [](const options::OptionCells& c) { return !c.f1_variant; }},
      {{"-F1", "-D"}, [](const options::OptionCells& c) { return c.f1_variant && c.mode_family == "-D"; }},
      {{"-M", "-V"},
       [](const options::OptionCells& c) { return c.class_inclusion && c.mode_family == "-V" && c.v_variant == 0; }},
      {{"-Mm"},
       [](const options::OptionCells& c) { return c.multi_enabledness && c.class_inclusion && c.mode_family == "-W"; }},
      {{"-Mm", "-V"}, [](const options::OptionCells& c) { return !c.multi_enabledness; }},
      {{"-Wm"}, [](const options::OptionCells& c) { return c.multi_enabledness && !c.class_inclusion; }},
      {{"-incl", "-W"}, [](const options::OptionCells& c) { return !c.class_inclusion; }},
      {{"-W", "-incl"}, [](const options::OptionCells& c) { return c.class_inclusion; }},
      {{"-incl", "-V"}, [](const options::OptionCells& c) { return c.class_inclusion; }},
      {{"-eq", "-M"}, [](const options::OptionCells& c) { return c.class_inclusion; }},
      {{"-M", "-eq"}, [](const options::OptionCells& c) { return !c.class_inclusion; }},
      {{"-E"}, [](const options::OptionCells& c) { return c.mode_family == "-S" && c.mode_flag == "-E" && c.class_inclusion; }},
      {{"-A"}, [](const options::OptionCells& c) { return c.mode_family == "-U" && c.class_inclusion && c.forget_priorities; }},
      {{"-U"}, [](const options::OptionCells& c) { return c.mode_family == "-U" && !c.class_inclusion; }},
      {{"-P"}, [](const options::OptionCells& c) { return c.mode_family == "-P" && c.forget_time && c.forget_priorities; }},
      {{"-Q"},
       [](const options::OptionCells& c) {
         // The -Q flags have no family of their own: they select -V with a variant number, here 3.
         // The inhibitors are forgotten while the priorities are kept.
         return c.mode_family == "-V" && c.v_variant == 3 && c.forget_inhibitors && !c.forget_priorities;
       }},
      {{"-Qh"}, [](const options::OptionCells& c) { return c.v_variant == 3 && c.mode_flag == "-Qh"; }},
      {{"-Qp"}, [](const options::OptionCells& c) { return c.v_variant == 2; }},
      {{"-Qb"}, [](const options::OptionCells& c) { return c.v_variant == 6; }},
      {{"-Qz"}, [](const options::OptionCells& c) { return c.v_variant == 5; }},
      {{"-Qc"}, [](const options::OptionCells& c) { return c.v_variant == 4; }},
      {{"-Vq"}, [](const options::OptionCells& c) { return c.v_variant == 10 && c.mode_flag == "-Vq"; }},
      {{"-Vl", "t1 t2"},
       [](const options::OptionCells& c) {
         // The list is kept twice, plain in transition_list and quoted inside mode_flag, so an
         // empty list gives -Vo "". The argument after the flag is consumed as the list even if it
         // looks like a flag: -Vl -R stays in family -V with the list -R. Unlike -W, which resets
         // an earlier -tc, -Vl keeps forget_time but clears forget_data; a -dt given after it
         // stays.
         return c.mode_flag == "-Vl \"t1 t2\"" && c.transition_list == "t1 t2" && c.v_variant == 7 &&
                c.mode_family == "-V";
       }},
      {{"-Vf", "a"}, [](const options::OptionCells& c) { return c.v_variant == 8 && c.mode_flag == "-Vf \"a\""; }},
      {{"-Vo", ""}, [](const options::OptionCells& c) { return c.v_variant == 9 && c.mode_flag == "-Vo \"\""; }},
      {{"-Vl", "-R"}, [](const options::OptionCells& c) { return c.mode_family == "-V" && c.transition_list == "-R"; }},
      {{"-tc", "-Vl", "t1"}, [](const options::OptionCells& c) { return c.forget_time; }},
      {{"-dt", "-Vl", "t1"}, [](const options::OptionCells& c) { return !c.forget_data; }},
      {{"-Vl", "t1", "-dt"}, [](const options::OptionCells& c) { return c.forget_data; }},
      // Positional roles.
      {{"in.net", "-q", "out", "-", "err"},
       [](const options::OptionCells& c) {
         // Flags between the names do not use up a role. A lone - or an empty argument does, and
         // leaves that role's cell empty, so err here is the fourth role and digestfile stays
         // empty.
         return c.infile == "in.net" && c.outfile == "out" && c.digestfile.empty() && c.errorfile == "err" &&
                c.output_kind == options::OutputKind::digest_only;
       }},
      {{"-", "", "d"}, [](const options::OptionCells& c) { return c.infile.empty() && c.outfile.empty() && c.digestfile == "d"; }},
  };
  for (const AcceptedCase& test : cases) {
    const Outcome outcome = run_pass(test.args);
    EXPECT_FALSE(outcome.refused) << joined(test.args) << " refused: " << outcome.err;
    EXPECT_TRUE(outcome.err.empty()) << joined(test.args);
    EXPECT_TRUE(test.holds(outcome.cells)) << joined(test.args);
  }
}

struct RefusedCase {
  Args args;
  std::string message;
};

// A missing argument is reported in two ways: -t alone counts as a bad command line, -sp alone as
// a bad argument. -part ends the pass before the -help behind it is read.
TEST(CommandLine, RefusalsWriteTheirMessageAndTheUsage) {
  // A skipped flag is echoed, then the unread arguments follow, each after a space, which gives
  // the double space before "a -q". Four names fill the roles, so the fifth, e, is the one
  // skipped. Range errors echo the argument as typed, so 5x is reported whole. 2147483648 is one
  // above the 32-bit limit, and 4294967296 would become 0 if cut to 32 bits. -grid checks the
  // numerator first: -1/x is out of range, x/0 a bad argument. -sp compares exact text, so 01 and
  // " 1" fail although -t accepts " 5".
  const std::vector<RefusedCase> cases = {
      {{"-H"}, "bad command line, skipping -H ... "},
      {{"--help", "a", "-q"}, "bad command line, skipping --help ...  a -q"},
      {{"-helpx"}, "bad command line, skipping -helpx ... "},
      {{"-t"}, "bad command line, skipping -t ... "},
      {{"-en"}, "bad command line, skipping -en ... "},
      {{"-Cm"}, "bad command line, skipping -Cm ... "},
      {{"-Vl"}, "bad command line, skipping -Vl ... "},
      {{"-grid"}, "bad command line, skipping -grid ... "},
      {{"a", "b", "c", "d", "e", "f"}, "bad command line, skipping e ...  f"},
      {{"-part", "-help"}, "-part option not provided yet, sorry"},
      {{"-c", "abc"}, "bad argument for flag -c"},
      {{"-c", ""}, "bad argument for flag -c"},
      {{"-c", "   "}, "bad argument for flag -c"},
      {{"-c", "-R"}, "bad argument for flag -c"},
      {{"-c", "- 5"}, "bad argument for flag -c"},
      {{"-c", "+"}, "bad argument for flag -c"},
      {{"-c", "-1"}, "integer -1 out of range for flag -c"},
      {{"-c", "4294967296"}, "integer 4294967296 out of range for flag -c"},
      {{"-c", "2147483648"}, "integer 2147483648 out of range for flag -c"},
      {{"-s", "2"}, "integer 2 out of range for flag -s"},
      {{"-s", "-1"}, "integer -1 out of range for flag -s"},
      {{"-s", "5x"}, "integer 5x out of range for flag -s"},
      {{"-pk", "0"}, "integer 0 out of range for flag -pk"},
      {{"-pk", "4"}, "integer 4 out of range for flag -pk"},
      {{"-t", "~5"}, "integer ~5 out of range for flag -t"},
      {{"-b", "x"}, "bad argument for flag -b"},
      {{"-m", "-3"}, "integer -3 out of range for flag -m"},
      {{"-en", "q"}, "bad argument for flag -en"},
      {{"-sc", "-2"}, "integer -2 out of range for flag -sc"},
      {{"-kf", "-1"}, "integer -1 out of range for flag -kf"},
      {{"-Cm", "x"}, "bad argument for flag -Cm"},
      {{"-Cm", "-2"}, "integer -2 out of range for flag -Cm"},
      {{"-grid", "3/0"}, "integer 0 out of range for flag -grid"},
      {{"-grid", "-1"}, "integer -1 out of range for flag -grid"},
      {{"-grid", "-1/x"}, "integer -1 out of range for flag -grid"},
      {{"-grid", "x/0"}, "bad argument for flag -grid"},
      {{"-grid", "1/2/3"}, "bad argument for flag -grid"},
      {{"-grid", "/2"}, "bad argument for flag -grid"},
      {{"-grid", "2/"}, "bad argument for flag -grid"},
      {{"-grid", ""}, "bad argument for flag -grid"},
      {{"-grid", "9999999999"}, "integer 9999999999 out of range for flag -grid"},
      {{"-sp", "4"}, "bad argument for flag -sp"},
      {{"-sp", "01"}, "bad argument for flag -sp"},
      {{"-sp", " 1"}, "bad argument for flag -sp"},
      {{"-sp"}, "bad argument for flag -sp"},
      {{"-tp", "1x"}, "bad argument for flag -tp"},
      {{"-wp", "2"}, "bad argument for flag -wp"},
      {{"-wp"}, "bad argument for flag -wp"},
  };
  const std::string usage = usage_text();
  for (const RefusedCase& test : cases) {
    const Outcome outcome = run_pass(test.args);
    EXPECT_TRUE(outcome.refused) << joined(test.args);
    // Message, line break and usage are compared as one string, so extra text anywhere in err
    // fails the case.
    EXPECT_EQ(outcome.err, test.message + "\n" + usage) << joined(test.args);
    EXPECT_TRUE(outcome.out.empty()) << joined(test.args);
  }
}

TEST(CommandLine, HelpEndsThePassWhereItStands) {
  // -help stops the reading, so the bad number and the unknown flag behind it are not noticed,
  // while the limit 3 set before it stays in the cells.
  const Outcome after = run_pass({"-c", "3", "-help", "-c", "nonsense", "--bogus"});
  EXPECT_EQ(after.end, CommandLineEnd::help_written);
  EXPECT_FALSE(after.refused);
  EXPECT_TRUE(after.err.empty());
  EXPECT_EQ(after.cells.state_limit, 3);
  // The first line with its line break is 44 characters long; a changed banner needs a new count
  // here as well as new text.
  EXPECT_EQ(after.out.substr(0, 44), "Vesk version 3.2.0 -- 04/08/14 -- MORV/KELD\n");
  EXPECT_EQ(run_pass({"-h"}).out, after.out);

  // In the opposite order the bad number is met first, so the pass is refused and no help is
  // written.
  const Outcome before = run_pass({"-c", "nonsense", "-help"});
  EXPECT_TRUE(before.refused);
  EXPECT_TRUE(before.out.empty());
}

}  // namespace
}  // namespace vesk::cli
