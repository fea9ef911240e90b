#pragma once
// The net description of a time transition system: a .tts input is never
// read itself; the net beside it (same directory and base name) is.
#include <iosfwd>
#include <string>
#include <string_view>

namespace vesk::readers {

// The name with its extension replaced by the given one, or with "." and the
// extension appended when it has none. The extension is what follows the last
// "." of the last path component, when that "." is neither the component's
// first nor its last byte.
std::string companion_file_name(std::string_view input_name, std::string_view extension);

// Tries the companions "net", "ndr", "tpn" and "pnml" in this order and makes
// the first one that can be opened for reading the input name. When none can,
// writes "cannot find net description for tts " and the input name on the
// given message stream (the output stream of the run), flushes it and raises
// Bye.
void find_net_description(std::string& input_name, std::ostream& message_stream);

}  // namespace vesk::readers
