// Fuzz target of the command line: the input is the argument list, one
// argument a line, and a small fixed net is analysed under it, from the
// flags through mode resolution to the report; a first line "#stopwatch"
// picks a net with a stopwatch arc instead. The positional files are
// never opened (the fuzzer must not create or read files of its choice):
// the net is read as the standard input would be, and every output stays
// in memory: the report and digest in string streams, and what is written
// to descriptor 1 itself (a .ktz) in a memory file that stands in for it
// while the input runs. A refusal ends with Bye after its message; anything
// else that escapes is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/flags.hpp"
#include "cli/main_flow.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"

namespace {

// Timed, with a priority, an inhibitor arc and a label, and bounded (p + q
// and r + s stay constant), so that every construction has something to do
// and ends quickly.
constexpr char net_text[] =
    "net fuzz\n"
    "tr a [0,2] p -> q\n"
    "tr b ]1,3] q s -> p r\n"
    "tr c : lab [1,w[ r p?-1 -> s\n"
    "tr d [0,0] r -> s\n"
    "pr a > c\n"
    "pl p (2)\n"
    "pl s (1)\n";

// The same with a stopwatch arc, and bounded intervals, which the strong
// stopwatch classes need.
constexpr char stopwatch_net_text[] =
    "net fuzzsw\n"
    "tr a [0,2] p -> q\n"
    "tr b ]1,3] q s -> p r\n"
    "tr c : lab [1,4] r p!1 -> s\n"
    "tr d [0,0] r -> s\n"
    "pr a > c\n"
    "pl p (2)\n"
    "pl s (1)\n";

std::vector<std::string> split_lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// Descriptor 1 is a memory file while it lives, emptied first, and the real
// standard output again after.
class StandardOutputInMemory {
 public:
  StandardOutputInMemory() {
    static const int scratch = ::memfd_create("vesk-fuzz-stdout", MFD_CLOEXEC);
    static const int real = ::dup(STDOUT_FILENO);
    if (scratch < 0 || real < 0 || ::ftruncate(scratch, 0) != 0 || ::lseek(scratch, 0, SEEK_SET) != 0 ||
        ::dup2(scratch, STDOUT_FILENO) < 0) {
      __builtin_trap();
    }
    real_ = real;
  }
  StandardOutputInMemory(const StandardOutputInMemory&) = delete;
  StandardOutputInMemory& operator=(const StandardOutputInMemory&) = delete;
  ~StandardOutputInMemory() { ::dup2(real_, STDOUT_FILENO); }

 private:
  int real_ = -1;
};

// Values whose only effect on the fixed nets is a longer run: the time
// scale (-sc) multiplies every bound, and so the essential and class graphs;
// the class limit (-c), the multi-enabledness bound (-m) and the time limit
// (-t) only let a run go on. Each is held to a size that keeps an input
// within a fraction of a second, so that the fuzzer's time goes to new
// paths; 0 keeps its own meaning.
void cap_run_lengths(vesk::options::OptionCells& cells) {
  const auto cap = [](std::int32_t& value, std::int32_t most) {
    if (value > most) value = most;
  };
  cap(cells.sc_value, 20);
  cap(cells.state_limit, 1000);
  cap(cells.multi_enabledness_limit, 4);
  cap(cells.time_limit, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk;
  static const std::string banner = options::compose_version_banner();
  std::vector<std::string> arguments = split_lines(data, size);
  const bool stopwatch_net = !arguments.empty() && arguments.front() == "#stopwatch";
  if (stopwatch_net) arguments.erase(arguments.begin());
  options::OptionCells cells = options::init_option_cells();
  cells.version_banner = banner;
  std::ostringstream out;
  std::ostringstream err;
  const StandardOutputInMemory standard_output;
  try {
    if (cli::parse_command_line(arguments, cells, out, err) == cli::CommandLineEnd::help_written) return 0;
    cap_run_lengths(cells);
    // What opening the files would settle for the standard streams.
    if (cells.input_format == "tts") return 0;  // refused on the standard input
    if (cells.input_format == "?") cells.input_format = "tpn";
    cells.data_module_net = false;
    // The fixed-width polyhedra libraries (-pk 1, -pk 2) end the process on
    // a coefficient out of their range, with a message and status 1: their
    // refusal, which libFuzzer would take for a finding. They stand in for a
    // platform library; the exact one takes every net, so that what ends
    // the process there is a fault.
    cells.polyhedra_int_size = 3;
    if (cells.output_kind == options::OutputKind::unset) cells.output_kind = options::OutputKind::verbose;
    std::istringstream input(stopwatch_net ? stopwatch_net_text : net_text);
    const driver::RunStreams streams{&out, &out, &err};
    Activity activity = Activity::reading;
    (void)cli::analyse_input(cells, input, streams, activity);
  } catch (const Bye&) {
  }
  return 0;
}
