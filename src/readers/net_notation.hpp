#pragma once
// The .net notation: place, transition, priority, label and net-name lines.
// The net script reuses these line parsers for its own lines of the same
// keywords. Every parser reads its whole line before it changes the net, so a
// rejected line leaves the net as it was; a rejection writes its message and
// raises Bye (an interval refused when it is built raises BoundOverflow or
// EmptyInterval after its message instead).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "net/parsed_net.hpp"
#include "net/time_bound.hpp"
#include "readers/reading_context.hpp"

namespace vesk::readers {

void parse_place_line(const LineInput& line, ReadingContext& context);       // "pl"
void parse_transition_line(const LineInput& line, ReadingContext& context);  // "tr"
void parse_priority_line(const LineInput& line, ReadingContext& context);    // "pr"
void parse_label_line(const LineInput& line, ReadingContext& context);       // "lb"
// "net" (and "h" of the drawing notation): names the net; what follows the
// name is ignored.
void parse_net_name_line(const LineInput& line, ReadingContext& context);

// Selects the parser of a .net line by its first word; a missing or unknown
// word is an ill-formed line.
void dispatch_net_line(const DispatchedLine& line, ReadingContext& context);

// An arc list: names, each optionally followed by a kind suffix ("*", "?",
// "?-", "!", "!-") and a count. The arcs come last written first; rest is
// after the list with its blanks skipped. Nothing when a suffix lacks its
// count; an empty list is a valid result.
struct ArcList {
  std::vector<ParsedArc> arcs;
  std::string_view rest;
};
std::optional<ArcList> parse_arc_list(std::string_view text);

// A written interval "[a,b]", "]a,b[", "[a,w[", ... with its endpoints in the
// argument encoding of make_time_interval. Nothing when malformed.
struct WrittenInterval {
  std::int32_t upper = -1;
  std::int32_t lower = 0;
  std::string_view rest;
};
std::optional<WrittenInterval> parse_time_interval(std::string_view text);

// make_time_interval with the readers' messages: a refused interval writes
// "illegal bound in interval for transition " or "empty interval for
// transition " and the name, then its failure goes on.
TimeInterval make_reader_interval(std::int32_t upper, std::int32_t lower, std::string_view name,
                                  std::ostream& err);

// Adds a count read from a place line to the place's marking. A sum beyond
// the 32-bit range is refused (message, Bye) rather than wrapped.
void add_place_marking(NetNode& place, std::int32_t count, std::ostream& err);

}  // namespace vesk::readers
