#pragma once
// The graphical net notation (.ndr): place, transition, edge, joint edge and
// net-name lines. Drawing data (coordinates, anchors) is checked for its
// form and dropped. The net script reuses these parsers for its lines of the
// same keywords. A rejected line writes its message and raises Bye (a refused
// interval raises BoundOverflow or EmptyInterval after its message), and
// leaves the net as it was.
#include <optional>
#include <string_view>

#include "net/parsed_net.hpp"
#include "readers/reading_context.hpp"

namespace vesk::readers {

void parse_ndr_place_line(const LineInput& line, ReadingContext& context);       // "p"
void parse_ndr_transition_line(const LineInput& line, ReadingContext& context);  // "t"
void parse_ndr_edge_line(const LineInput& line, ReadingContext& context);        // "e"
void parse_ndr_j_line(const LineInput& line, ReadingContext& context);           // "j"

// Selects the parser of a .ndr line by its first word ("h" names the net); a
// missing or unknown word is an ill-formed line.
void dispatch_ndr_line(const DispatchedLine& line, ReadingContext& context);

// The arc token of an edge from a place: a count with an optional kind mark
// ("?", "?-", "!", "!-"), or "*" (weight 1, enabling) or "o" (weight 1,
// disabling) alone.
struct ArcSpecToken {
  ArcSpec spec;
  std::string_view rest;
};
std::optional<ArcSpecToken> read_arc_kind(std::string_view text);

}  // namespace vesk::readers
