/*
 * Checks the steps between reading the flags and starting the analysis: file names are normalised
 * and split, the mode is settled from the net's features, observable names become indices and the
 * cells are adjusted for dispatch. The mode tests give hand-built intervals and cells to
 * resolve_mode, which changes the cells in place and writes a refusal to the given stream before
 * throwing Bye. None of the file names has to exist.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/files.hpp"
#include "cli/mode.hpp"
#include "net/failures.hpp"

namespace vesk::cli {
namespace {

TEST(FileNames, CanonicalPath) {
  // The result follows from the text alone: .. removes the name before it, is dropped at the root
  // and is kept when nothing is left to remove. For a/../../x the first .. removes a and the
  // second stays, giving ../x. A relative path that cancels out entirely becomes . and not an
  // empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"./m.tts", "m.tts"},
      {"a/../m.net", "m.net"},
      {"a//b/./m.ndr", "a/b/m.ndr"},
      {"../m.tpn", "../m.tpn"},
      {"/../m.net", "/m.net"},
      {"m.net/", "m.net"},
      {"./sub/../m.xyz", "m.xyz"},
      {".", "."},
      {"/", "/"},
      {"a/..", "."},
      {"../../x", "../../x"},
      {"a/../../x", "../x"},
  };
  for (const auto& [name, canonical] : cases) EXPECT_EQ(canonical_path(name), canonical) << name;
}

TEST(FileNames, SplitExtension) {
  struct Case {
    std::string name;
    std::string base;
    std::optional<std::string> extension;
  };
  // Only the last dot of the last path component counts, and it needs text on both sides: .net and
  // m. have no extension, and dir.net/m is not split at the directory's dot. Case is kept, so
  // m.NET gives NET.
  const std::vector<Case> cases = {
      {"m.net", "m", "net"},
      {"a.b.tpn", "a.b", "tpn"},
      {"m.tar.tts", "m.tar", "tts"},
      {"models/m.tts", "models/m", "tts"},
      {"m", "m", std::nullopt},
      {".net", ".net", std::nullopt},
      {"m.", "m.", std::nullopt},
      {"dir.net/m", "dir.net/m", std::nullopt},
      {"d/.aut", "d/.aut", std::nullopt},
      {"m.NET", "m", "NET"},
  };
  for (const Case& test : cases) {
    const SplitName split = split_extension(test.name);
    EXPECT_EQ(split.base, test.base) << test.name;
    EXPECT_EQ(split.extension, test.extension) << test.name;
  }
}

TEST(FileNames, DataModulePathNeverSearchesTheLibraryPath) {
  // The dynamic loader searches the library path for a name without a slash, so the bare m.net has
  // to become ./m.so.
  EXPECT_EQ(data_module_path("m.net"), "./m.so");
  EXPECT_EQ(data_module_path("models/m.ndr"), "models/m.so");
  EXPECT_EQ(data_module_path("/abs/m.tpn"), "/abs/m.so");
}

constexpr TimeBound open_at(std::int32_t v) { return encode_bound(v, true); }
constexpr TimeBound closed_at(std::int32_t v) { return encode_bound(v, false); }

struct ResolveCase {
  std::string name;
  std::vector<TimeInterval> intervals;
  std::vector<std::string> flags_cells;  // mode_family, mode_flag
  bool priorities;
  std::string family;
  std::string flag;
};

TEST(ModeResolution, RewritesTheModeFromTheNetFeatures) {
  // A missing upper bound means no limit. This interval, closed at 0 and without limit, counts as
  // untimed; from_one starts later and open_zero excludes 0, so both are timed.
  const TimeInterval untimed{closed_zero, std::nullopt};
  const TimeInterval from_one{closed_at(1), std::nullopt};
  const TimeInterval half_open{open_at(1), closed_at(3)};
  const TimeInterval closed_pair{closed_at(1), closed_at(3)};
  const TimeInterval open_zero{open_at(0), std::nullopt};
  // With no timed transition the mode ends in -R, unless the family is -P or -C. Otherwise -?
  // becomes -W, or -S when there are priorities. An open bound then adds an s to the family -W or
  // -S, and priorities alone do so for -S: closed_pair with priorities gives -Ss but leaves -W as
  // it is. In a timed net an explicit flag is kept, so -E with half_open ends as family -Ss and
  // flag -E.
  const std::vector<ResolveCase> cases = {
      {"untimed default", {untimed}, {"-?", "-?"}, false, "-R", "-R"},
      {"no transitions", {}, {"-S", "-S"}, true, "-R", "-R"},
      {"untimed -S", {untimed}, {"-S", "-E"}, true, "-R", "-R"},
      {"untimed -U", {untimed}, {"-U", "-A"}, false, "-R", "-R"},
      {"untimed -D", {untimed}, {"-D", "-D"}, false, "-R", "-R"},
      {"untimed -F", {untimed}, {"-F", "-F"}, false, "-R", "-R"},
      {"untimed -P", {untimed}, {"-P", "-P"}, false, "-P", "-P"},
      {"untimed -C", {untimed}, {"-C", "-Cm"}, false, "-C", "-Cm"},
      {"closed unbounded default", {untimed, from_one}, {"-?", "-?"}, false, "-W", "-W"},
      {"open default", {untimed, half_open}, {"-?", "-?"}, false, "-Ws", "-W"},
      {"priorities default", {untimed, half_open}, {"-?", "-?"}, true, "-Ss", "-S"},
      {"-S closed priorities", {closed_pair}, {"-S", "-S"}, true, "-Ss", "-S"},
      {"-S closed", {closed_pair}, {"-S", "-S"}, false, "-S", "-S"},
      {"-S open", {half_open}, {"-S", "-S"}, false, "-Ss", "-S"},
      {"-W priorities closed", {closed_pair}, {"-W", "-W"}, true, "-W", "-W"},
      {"-E open", {half_open}, {"-S", "-E"}, false, "-Ss", "-E"},
      {"-M open", {half_open}, {"-W", "-M"}, false, "-Ws", "-M"},
      {"open zero is timed", {open_zero}, {"-?", "-?"}, false, "-Ws", "-W"},
      {"-D timed", {closed_pair}, {"-D", "-D"}, false, "-D", "-D"},
  };
  for (const ResolveCase& test : cases) {
    options::OptionCells cells;
    cells.mode_family = test.flags_cells[0];
    cells.mode_flag = test.flags_cells[1];
    cells.priority_net = test.priorities;
    cells.data_module_net = false;
    std::ostringstream err;
    resolve_mode(test.intervals, {}, cells, err);
    EXPECT_EQ(cells.mode_family, test.family) << test.name;
    EXPECT_EQ(cells.mode_flag, test.flag) << test.name;
  }
}

TEST(ModeResolution, IntervalScanAndSideCells) {
  options::OptionCells cells;
  scan_time_intervals(std::vector<TimeInterval>{{closed_at(1), std::nullopt}}, cells);
  EXPECT_FALSE(cells.untimed_net);
  EXPECT_FALSE(cells.bounded_intervals);
  EXPECT_TRUE(cells.closed_intervals);

  options::OptionCells open_zero;
  scan_time_intervals(std::vector<TimeInterval>{{open_at(0), std::nullopt}}, open_zero);
  EXPECT_FALSE(open_zero.untimed_net);
  EXPECT_FALSE(open_zero.closed_intervals);

  options::OptionCells bounded;
  // This interval starts at a closed 0 but is still timed, because it has an upper bound.
  scan_time_intervals(std::vector<TimeInterval>{{closed_zero, closed_at(0)}}, bounded);
  EXPECT_FALSE(bounded.untimed_net);
  EXPECT_TRUE(bounded.bounded_intervals);

  // -Wm on an untimed net runs -R without multi-enabledness, so a .tts
  // input passes; -U on a timed net runs breadth-first.
  options::OptionCells wm;
  wm.mode_family = "-W";
  wm.mode_flag = "-Wm";
  wm.multi_enabledness = true;
  wm.depth_first = true;
  std::ostringstream err;
  // data_module_net is left at its initial true here, so the call would throw if multi_enabledness
  // were still set when that check is made.
  resolve_mode(std::vector<TimeInterval>{{closed_zero, std::nullopt}}, {}, wm, err);
  EXPECT_FALSE(wm.multi_enabledness);
  EXPECT_TRUE(wm.depth_first);

  options::OptionCells u;
  u.mode_family = "-U";
  u.depth_first = true;
  u.data_module_net = false;
  resolve_mode(std::vector<TimeInterval>{{closed_at(1), closed_at(2)}}, {}, u, err);
  EXPECT_FALSE(u.depth_first);

  options::OptionCells grid;
  grid.data_module_net = false;
  grid.grid = {2, 3};
  resolve_mode({}, {}, grid, err);
  // A grid of 2/3 switches polyhedra on even with no transitions at all.
  EXPECT_TRUE(grid.use_polyhedra);
}

TEST(ModeResolution, MultiEnabledOnDataModuleNetIsRefused) {
  options::OptionCells cells;
  cells.mode_family = "-W";
  cells.mode_flag = "-Wm";
  cells.multi_enabledness = true;
  cells.data_module_net = true;
  std::ostringstream err;
  // A timed net keeps multi_enabledness, unlike the untimed one above, so the refusal is reached.
  EXPECT_THROW(resolve_mode(std::vector<TimeInterval>{{closed_at(1), closed_at(2)}}, {}, cells, err), Bye);
  EXPECT_EQ(err.str(), "multi-enabledness not supported for tts's\n");
}

TEST(ObservableList, ResolvesNamesInOrder) {
  // t1 stands in the table twice, at 0 and 3; a lookup gives the first, 0.
  const std::vector<std::string> names = {"t1", "t2", "{a b}", "t1"};
  std::ostringstream err;
  EXPECT_EQ(parse_observable_list("t1 t2", "-Vl", names, err), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(parse_observable_list("\t t2  t1\r\nt2 \n", "-Vl", names, err),
            (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(parse_observable_list("{a b}", "-Vl", names, err), (std::vector<std::uint32_t>{2}));
  // A brace ends the name before it without a blank. {t2} matches the plain t2, while {a b} above
  // matches a name stored with its braces.
  EXPECT_EQ(parse_observable_list("t1{t2}", "-Vl", names, err), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(parse_observable_list("  ", "-Vo", names, err).empty());
  EXPECT_TRUE(err.str().empty());
}

TEST(ObservableList, Errors) {
  const std::vector<std::string> names = {"t1", "t2"};
  struct Case {
    std::string tlist;
    std::string flag;
    std::string message;
  };
  // Syntax errors come before unknown names: "t9 ," complains about the comma, not about t9. Among
  // unknown names only the first is reported, so t8 hides t9.
  const std::vector<Case> cases = {
      {"t1,t2", "-Vl", "bad -Vl arg, skipping ,t2\n"},
      {"t9 ,", "-Vf", "bad -Vf arg, skipping ,\n"},
      {"t1 {t2", "-Vo", "bad -Vo arg, skipping {t2\n"},
      {"-R", "-Vl", "bad -Vl arg, skipping -R\n"},
      {"t9", "-Vf", "unknown observable transition: t9\n"},
      {"t1 t8 t9", "-?", "unknown observable transition: t8\n"},
  };
  for (const Case& test : cases) {
    std::ostringstream err;
    EXPECT_THROW(parse_observable_list(test.tlist, test.flag, names, err), Bye) << test.tlist;
    EXPECT_EQ(err.str(), test.message) << test.tlist;
  }
  EXPECT_EQ(observable_list_flag(7), "-Vl");
  EXPECT_EQ(observable_list_flag(8), "-Vf");
  EXPECT_EQ(observable_list_flag(9), "-Vo");
  EXPECT_EQ(observable_list_flag(0), "-?");
}

TEST(Dispatch, AdjustsInclusionAndDepthFirst) {
  options::OptionCells v;
  v.mode_family = "-V";
  v.class_inclusion = true;
  v.depth_first = true;
  v.untimed_net = false;
  adjust_for_dispatch(v);
  // -V marks the net untimed whatever the interval scan found and drops class inclusion; the
  // depth-first choice survives.
  EXPECT_TRUE(v.untimed_net);
  EXPECT_FALSE(v.class_inclusion);
  EXPECT_TRUE(v.depth_first);

  options::OptionCells m;
  m.mode_family = "-W";
  m.class_inclusion = true;
  m.depth_first = true;
  m.untimed_net = false;
  adjust_for_dispatch(m);
  EXPECT_FALSE(m.untimed_net);
  // With -W and class inclusion set, the search does not stay depth-first, even though the cell
  // asked for it.
  EXPECT_FALSE(m.depth_first);
}

}  // namespace
}  // namespace vesk::cli
