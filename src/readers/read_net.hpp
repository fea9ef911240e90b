#pragma once
// The reading stage: turns the input, in the notation the command line chose,
// into the final net under construction, which the preparation stage then
// numbers and turns into the analysed Net.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "net/parsed_net.hpp"
#include "readers/reading_context.hpp"

namespace vesk::readers {

enum class InputNotation { Net, Ndr, Tpn, Pnml, Tts };

// "net", "ndr", "tpn", "pnml" and "tts", the names of the notation flags and
// of the input extensions.
std::optional<InputNotation> notation_from_name(std::string_view name);

// Reads one net from input. input_name is the name of the file read ("" for
// the standard input); the script and PNML readers need it. A .tts input is
// read by the net script reader, like a .tpn one (its net description has
// been found beforehand by the command line).
//
// Every reading error has written its message on err and flushed it when
// this raises Bye; no other failure escapes. The caller then flushes its
// streams and exits with status 1.
ParsedNet read_input_net(InputNotation notation, std::istream& input, const std::string& input_name,
                         std::ostream& err);

// The line loop of the .net and .ndr notations over a whole input, into the
// context's top net: blank and comment lines are skipped but counted, every
// other line goes to the notation's dispatcher with its physical line number.
void read_net_lines(InputNotation notation, std::string_view input, ReadingContext& context);

}  // namespace vesk::readers
