#pragma once
// The header of every text report: the banner, the mode, and the analysed
// net, written back in full output in the .net notation exactly as the
// construction will explore it (after preparation and the forgetting
// options), in a form the .net reader accepts again.
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "report/report_settings.hpp"

namespace vesk {
struct Net;
}

namespace vesk::report {

class TextBuffer;

// Writes the header for the text output kinds; an LTS output kind only
// flushes the stream.
void print_verbose_header(const Net& net, const HeaderSettings& settings, std::ostream& out);

// The net in the .net notation ("net", "tr", "pl" and "pr" lines).
void write_net_description(const Net& net, TextBuffer& out);

// One "pr" line per row of a relation that holds an entry: the related
// transitions, the operator ("> ", "-o ", "-* ") and the row's transition.
void write_relation_lines(const Net& net, std::span<const std::vector<std::uint8_t>> rows,
                          std::string_view op, TextBuffer& out);

}  // namespace vesk::report
