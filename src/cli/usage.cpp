/*
 * Prints the usage text and an aligned table of flags from constant data in this file. The usage
 * pieces go out one after another, while each table row is first built as a padded line and then
 * written. print_help puts a banner before both parts and flushes at the end; the two parts can
 * also be printed alone, and then the flush is left to the caller.
 */
#include "cli/usage.hpp"

#include <array>
#include <string>

namespace vesk::cli {

namespace {

// The pieces are joined without separators, so a line ends only where a piece contains a newline.
// The third, fourth and fifth pieces form one line, and the lone newline closes the line that
// begins with "-df". The array size must follow the number of pieces: a size too large adds empty
// pieces, and one too small does not compile.
constexpr std::array<std::string_view, 12> usage_pieces{
    "usage: vesk [-h | -help] [-p]\n",
    "            [-C | -Cm n | -R | -V | -Vq | -V(o|f|l) tlist | -P | -Q(|p|b) |\n",
    "             ",
    "-D | -F | -F1 | ",
    "-M | -Mm | -E | -W | -Wm | -S | -A | -U]\n",
    "            [-v | -q | -aut | -mec | -bcg | -ktz] [-sp n] [-tp n] [-ls] [-lt] [-wp n] [-g] [-d]\n",
    "            [-s n] [-c n] [-b n] [-t s] [-m n] [-en n] [-NET | -NDR | -TPN | -PNML | -TTS]\n",
    "            [-df | -bf ] [-inh] [-tc] [-dt]",
    " [-pr]",
    " [-sw] [-grid n[/d]] [-pk n] [-stats]",
    "\n",
    "            [infile] [outfile] [digestfile] [errorfile]\n",
};

// One line of the help table. A section heading has an empty description
// and default and runs on into the description column.
struct HelpRow {
  std::string_view flag;
  std::string_view description;
  std::string_view default_text;
};

// Widths in characters, not positions: descriptions start after 14 characters and defaults after
// 14 + 42 = 56. The longest description in the table has 41 characters, which leaves one blank
// before the default; one of 42 would touch it.
constexpr std::size_t flag_column = 14;
constexpr std::size_t description_column = 42;

// Rows are printed in this order, so a flag belongs below the heading of its section. The defaults
// are plain text with no link to the option cells, so a changed default must be changed here too.
constexpr HelpRow help_rows[] = {
    {"FLAGS", "WHAT", "DEFAULT"},
    {"-h | -help", "this mode", ""},
    {"-p", "just parses and check input", ""},
    {"build flags:", "", ""},
    {"-C", "coverability graph", "-S"},
    {"-Cm n", "as -C with threshold (-Cm 0 eqv. -C)", "-S"},
    {"-R", "reachability graph", "-S"},
    {"-V", "covering step graph preserving deadlocks", "-S"},
    {"-Vq", "as -V except stops when all trans. fired", "-S"},
    {"-Vo tlist", "csg preserving observational equivalence", "-S"},
    {"-Vf tlist", "csg preserving failure equivalence", "-S"},
    {"-Vl tlist", "csg preserving linear temporal properties", "-S"},
    {"-P", "persistent set graph, minimizes branching", "-S"},
    {"-Q|-Qp|-Qb", "persistent step graphs (3 heuristics)", "-S"},
    {"-D", "essential state graph", "-S"},
    {"-F | -F1", "essential state graph with delays", "-S"},
    {"-M", "state class graph preserving markings", "-S"},
    {"-Mm", "as -M except handles multi-enabledness", "-S"},
    {"-E", "state class graph preserving states", "-S"},
    {"-W", "state class graph preserving LTL (LSCG)", "-S"},
    {"-Wm", "as -W except handles multi-enabledness", "-S"},
    {"-S", "sc graph preserving states and LTL (SSCG)", "-S"},
    {"-A", "sc graph preserving CTL* (ASCG)", "-S"},
    {"-U", "alternative for -A (see man page)", "-S"},
    {"exploration strategy flags:", "", ""},
    {"-df | -bf", "depth first | breadth first", "-bf"},
    {"-tc", "forget time constraints", "does not"},
    {"-inh", "forget inhibitor arcs", "does not"},
    {"-pr", "forget priorities", "does not"},
    {"-dt", "forgets data when analyzing .tts input", "does not"},
    {"-sw", "forget stopwatch arcs", "does not"},
    {"-grid n[/d]", "grid size for approximated polyhedra", "-grid 0"},
    {"-pk n", "integer size in polyhedra (n in 1..3)", "-pk 2"},
    {"stopping test and limit flags:", "", ""},
    {"-s (0|1)", "stopping test (if not -C)", "-s 1"},
    {"-c n", "limit on number of markings or classes", "-c 0 (none)"},
    {"-b n", "limit on place markings", "-b 0 (none)"},
    {"-t s", "limit on duration of analysis", "-t 0 (none)"},
    {"-m n", "limit on multi-enabledness", "-m 0 (none)"},
    {"-en n", "lower bound on number of enabled trans.", "-en 0 (none)"},
    {"input net format flags:", "", ""},
    {"-NET", "textual net input", "-TPN"},
    {"-NDR", "graphical ndr input", "-TPN"},
    {"-TPN", "tpn script input", "-TPN"},
    {"-PNML", "pnml input", "-TPN"},
    {"-TTS", "time transition system input", "-TPN"},
    {"output format and options flags:", "", ""},
    {"-v | -q", "textual output (full | digest)", "-v"},
    {"-aut", "transition system output (.aut format)", "-v"},
    {"-mec", "transition system output (.mec format)", "-v"},
    {"-bcg", "transition system output (.bcg format)", "-v"},
    {"-ktz", "transition system output (.ktz format)", "-v"},
    {"-sp n", "encoding of state props in lts results", "(see man page)"},
    {"-tp n", "encoding of trans props in lts results", "(see man page)"},
    {"-wp n", "encoding of wait props in lts results", "(see man page)"},
    {"-ls", "prints labelled state properties", ""},
    {"-lt", "prints labelled transition properties", ""},
    {"-g", "disables liveness analysis", "enabled"},
    {"-d", "do not print digest", "print"},
    {"files:", "", ""},
    {"infile", "input file (stdin if -)", "stdin"},
    {"outfile", "output file (stdout if - or absent)", "stdout"},
    {"digestfile", "digest file (stdout if - or absent)", "stdout"},
    {"errorfile", "error file (stderr if - or absent)", "stderr"},
};

void write_padded(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  // The test keeps the unsigned subtraction from wrapping to a huge count. A text longer than its
  // column is kept whole and pushes the rest of the line to the right.
  if (text.size() < width) line.append(width - text.size(), ' ');
}

}  // namespace

void print_usage(std::ostream& out) {
  for (const std::string_view piece : usage_pieces) out << piece;
}

void print_help_table(std::ostream& out) {
  std::string line;
  for (const HelpRow& row : help_rows) {
    // One string serves the whole table, so it must be emptied or each line would repeat the rows
    // before it.
    line.clear();
    // Both fields must be empty to make a heading, because rows such as "-ls" have a description
    // but no default. "build flags:" has 12 characters and gets 44 blanks to fill the 56.
    if (row.description.empty() && row.default_text.empty()) {
      write_padded(line, row.flag, flag_column + description_column);
    } else {
      // For "-C" this gives the flag and 12 blanks, then the 18 characters of "coverability graph"
      // and 24 blanks, then "-S". The last column is not padded.
      write_padded(line, row.flag, flag_column);
      write_padded(line, row.description, description_column);
      line += row.default_text;
    }
    line += '\n';
    out << line;
  }
}

void print_help(std::ostream& out, std::string_view version_banner) {
  // Written as given, with no newline added, so the banner must bring its own line end or the
  // usage text continues on its line.
  out << version_banner;
  print_usage(out);
  print_help_table(out);
  out.flush();
}

}  // namespace vesk::cli
