#include "cli/main_flow.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/files.hpp"
#include "cli/flags.hpp"
#include "cli/options.hpp"
#include "cli/streams.hpp"
#include "net/failures.hpp"

namespace vesk::cli {

namespace {

// Flushes every stream as the error exit does and gives its status; the
// process then ends by returning from main.
int error_status() {
  finish_run();
  return 1;
}

// Reading, preparation, mode resolution and dispatch.
int analyse_input(OptionCells& cells) {
  // SEAM: the reading stage, the preparation and the driver entry are
  // connected here once their headers exist.
  (void)cells;
  return finish_run();
}

}  // namespace

int run_main(int argc, char** argv) {
  OptionCells cells = init_option_cells();
  cells.iptpn = std::getenv("IPTPN") != nullptr;
  cells.version_banner = compose_version_banner();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  try {
    if (parse_command_line(arguments, cells, output_stream(), error_stream()) ==
        CommandLineEnd::help_written)
      return exit_status_after_help();
    finish_command_line(cells);
    return analyse_input(cells);
  } catch (const Bye&) {
    return error_status();
  } catch (const InternalError& failure) {
    error_stream() << failure.what() << '\n';
    return error_status();
  } catch (...) {
    return error_status();
  }
}

}  // namespace vesk::cli
