#pragma once
// The readers of the notations that are not read line by line by the reading
// stage itself: the net script (.tpn, also used for the net description of a
// .tts input) and PNML. The reading stage calls them through these entries.
#include <iosfwd>
#include <string>

#include "net/parsed_net.hpp"
#include "readers/reading_context.hpp"

namespace vesk::readers {

// Runs the script read from input on the context's net stack (which holds the
// one empty start-up net) and returns the net it leaves on top, taken off the
// stack. input_name is the file being read ("" for the standard input): the
// script's relative file names and its error messages use it. Every error
// writes its message and raises Bye.
ParsedNet read_tpn_script(std::istream& input, const std::string& input_name, ReadingContext& context);

// Reads a PNML document from input into the context's top net and returns it,
// taken off the stack. Every error writes its message and raises Bye.
ParsedNet read_pnml_file(std::istream& input, const std::string& input_name, ReadingContext& context);

}  // namespace vesk::readers
