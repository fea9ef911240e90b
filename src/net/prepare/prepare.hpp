#pragma once
// The preparation stage: turns the final net under construction into the
// analysed Net. In order: numbering and names, the static intervals (-tc,
// -sc, discrete time), arc tables, markings and conditions, the net name, the
// priority, disabling and enabling relations (-pr, "IPTPN"), then the data
// step (-dt), the -sc name suffix, the dense-traces warning about
// priorities, -inh and -sw. Each forgetting writes its warning on err.
//
// Every fatal error writes its message and a line feed on err, flushes it
// and raises Bye; the caller then takes the common error exit (status 1).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "net/net.hpp"
#include "net/parsed_net.hpp"

namespace vesk {

// Loads and binds the data module that belongs to the input file (its base
// name with ".so") for the net's transitions (quoted names, net order);
// reports its own failures (message, then Bye).
using DataModuleLoader = std::function<std::shared_ptr<const DataModuleBinding>(
    const std::string& input_file_name, std::span<const std::string> transition_names)>;

// The option settings the stage reads, copied from the option cells once the
// command line has been read.
struct PrepareOptions {
  bool forget_time = false;              // -tc
  std::int32_t scale = 0;                // -sc (0: no scaling)
  bool discrete_time = false;            // mode family "-D" or "-F" (also -F1)
  bool forget_priorities = false;        // -pr
  bool merge_transition_labels = false;  // -lt
  bool merge_place_labels = false;       // -ls
  bool forget_inhibitors = false;        // -inh
  bool forget_stopwatches = false;       // -sw
  bool forget_data = false;              // -dt
  bool iptpn = false;                    // "IPTPN" is in the environment
  std::string input_file_name;           // for the data module of a .tts input
  DataModuleLoader load_data_module;     // called for a .tts input without -dt; when
                                         // empty the net gets no data module
  // process_cpu_milliseconds() read just before the reader started.
  std::int64_t reading_start_cpu_milliseconds = 0;
};

// The run-wide cells the stage reads and changes; later stages (mode
// resolution, the choice of the engines) read them afterwards.
struct NetFlags {
  bool untimed = true;           // cleared only by -tc, which sets it back
  bool no_open_endpoint = true;  // cleared at the first open end made discrete
  bool has_inhibitor = false;
  bool has_stopwatch = false;    // -fsw raises it before the stage
  bool has_relations = false;    // some live transition holds a relation
  bool tts_input = false;        // set by the input choice; cleared by -dt
  std::string mode_description;  // gets " -tc", " -pr", " -dt", " -inh", " -sw"
  std::string reading_time;      // CPU time of reading and preparation, e.g. "0.012s"
};

// Walks the net's dictionary (numbering its live nodes: their status becomes
// their index) and builds the Net. The parsed net is not needed afterwards.
Net prepare_net(ParsedNet& parsed, const PrepareOptions& options, NetFlags& flags, std::ostream& err);

}  // namespace vesk
