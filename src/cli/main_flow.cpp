#include "cli/main_flow.hpp"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/dispatch.hpp"
#include "cli/files.hpp"
#include "cli/flags.hpp"
#include "cli/streams.hpp"
#include "modules/data_module.hpp"
#include "net/failures.hpp"
#include "net/marking.hpp"
#include "net/prepare/prepare.hpp"
#include "options/family_traits.hpp"
#include "options/option_cells.hpp"
#include "readers/read_net.hpp"

namespace vesk::cli {

namespace {

// Flushes every stream as the error exit does and gives its status; the
// process then ends by returning from main.
int error_status() {
  finish_run();
  return 1;
}

// The reader for the settled notation. A time transition system whose net
// description was found as .pnml is read as PNML.
readers::InputNotation reading_notation(const options::OptionCells& cells) {
  if (cells.input_format == "tts" && split_extension(cells.input_file_name).extension == "pnml")
    return readers::InputNotation::Pnml;
  return readers::notation_from_name(cells.input_format).value_or(readers::InputNotation::Tpn);
}

// The data module of a .tts input, bound for the net's transitions.
std::shared_ptr<const DataModuleBinding> load_data_module(const std::string& input_file_name,
                                                          std::span<const std::string> transition_names) {
  try {
    return modules::load_data_module(input_file_name, transition_names, error_stream());
  } catch (const modules::DataModuleRefused&) {
    throw Bye{};
  }
}

PrepareOptions prepare_options(const options::OptionCells& cells) {
  PrepareOptions options;
  options.forget_time = cells.forget_time;
  options.scale = cells.sc_value;
  options.discrete_time = options::family_traits(cells.mode_family).discrete_time;
  options.forget_priorities = cells.forget_priorities;
  options.merge_transition_labels = cells.label_transition_props;
  options.merge_place_labels = cells.label_state_props;
  options.forget_inhibitors = cells.forget_inhibitors;
  options.forget_stopwatches = cells.forget_stopwatch;
  options.forget_data = cells.forget_data;
  options.iptpn = cells.iptpn;
  options.input_file_name = cells.input_file_name;
  options.load_data_module = load_data_module;
  return options;
}

NetFlags net_flags(const options::OptionCells& cells) {
  NetFlags flags;
  flags.untimed = cells.untimed_net;
  flags.has_inhibitor = cells.inhibitor_net;
  flags.has_stopwatch = cells.use_polyhedra;
  flags.has_relations = cells.priority_net;
  flags.tts_input = cells.data_module_net;
  flags.mode_description = cells.applied_options_text;
  return flags;
}

void take_net_flags(const NetFlags& flags, options::OptionCells& cells) {
  cells.untimed_net = flags.untimed;
  cells.inhibitor_net = flags.has_inhibitor;
  cells.use_polyhedra = flags.has_stopwatch;
  cells.priority_net = flags.has_relations;
  cells.data_module_net = flags.tts_input;
  cells.applied_options_text = flags.mode_description;
  cells.reading_time_text = flags.reading_time;
}

}  // namespace

driver::RunEnd analyse_input(options::OptionCells& cells, std::istream& input,
                             const driver::RunStreams& streams, Activity& activity) {
  // Everything that reading and preparation use is taken before reading.
  PrepareOptions options = prepare_options(cells);
  const readers::InputNotation notation = reading_notation(cells);
  options.reading_start_cpu_milliseconds = process_cpu_milliseconds();
  ParsedNet parsed = readers::read_input_net(notation, input, cells.input_file_name, *streams.error);
  activity = Activity::preparing;
  NetFlags flags = net_flags(cells);
  const Net net = prepare_net(parsed, options, flags, *streams.error);
  take_net_flags(flags, cells);
  activity = Activity::exploring;
  return analyse_net(net, cells, streams);
}

int run_main(int argc, char** argv) {
  // A write past the file-size limit then fails (EFBIG) as one on a full
  // disk does, instead of killing the process: the failed writer reports
  // it and removes its partial file.
  std::signal(SIGXFSZ, SIG_IGN);
  options::OptionCells cells = options::init_option_cells();
  const char* const iptpn = std::getenv("IPTPN");
  cells.iptpn = iptpn != nullptr;
  cells.iptpn_length = iptpn == nullptr ? 0 : static_cast<std::int32_t>(std::strlen(iptpn));
  cells.version_banner = options::compose_version_banner();

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  Activity activity = Activity::reading;
  try {
    if (parse_command_line(arguments, cells, output_stream(), error_stream()) == CommandLineEnd::help_written)
      return exit_status_after_help();
    finish_command_line(cells);
    const driver::RunStreams streams{&output_stream(), &digest_stream(), &error_stream()};
    const driver::RunEnd end = analyse_input(cells, input_stream(), streams, activity);
    const int status = finish_run();
    return end == driver::RunEnd::construction_failed ? 1 : status;
  } catch (const Bye&) {
    return error_status();
  } catch (const ReadFailure& failure) {
    std::ostream& err = error_stream();
    err << "cannot read " << (cells.input_file_name.empty() ? "standard input" : cells.input_file_name);
    if (failure.error_number != 0) err << ": " << std::strerror(failure.error_number);
    err << '\n';
    return error_status();
  } catch (const DataModuleFailure& failure) {
    error_stream() << "vesk: data module: " << failure.what() << '\n';
    return error_status();
  } catch (const InternalError& failure) {
    error_stream() << failure.what() << '\n';
    return error_status();
  } catch (const OutOfMemory& failure) {
    error_stream() << out_of_memory_message(failure.activity) << '\n';
    return error_status();
  } catch (const std::bad_alloc&) {
    error_stream() << out_of_memory_message(activity) << '\n';
    return error_status();
  } catch (const BoundOverflow&) {
    // The constructions report their own; one met elsewhere ends the run here.
    error_stream() << bound_overflow_message(activity) << '\n';
    return error_status();
  } catch (...) {
    // Every failure meant to end a run is caught above: anything else is a
    // fault, and a run never ends without a word.
    error_stream() << "unexpected exception while " << activity_name(activity) << ", please report it\n";
    return error_status();
  }
}

}  // namespace vesk::cli
