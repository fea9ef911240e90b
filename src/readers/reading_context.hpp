#pragma once
// What every line parser receives besides the text of its line: the stack of
// nets under construction (its top is the net a line changes), the error
// stream, and the run-wide priority flag.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "net/names.hpp"
#include "net/parsed_net.hpp"

namespace vesk::readers {

// The nets under construction, top last. The .net and .ndr readers keep
// exactly one net on it; the net script pushes and combines nets.
using NetStack = std::vector<ParsedNet>;

struct ReadingContext {
  NetStack& nets;
  std::ostream& err;
  // Set whenever a relation between transitions is recorded, even one that
  // was already there. The script's compositions consult it; it is not the
  // has-relations flag that the preparation takes from the final net.
  std::int32_t priority_flag = 0;
};

// One line as a line parser receives it: its number (every physical line
// counts) and the text after the keyword, from its first non-blank byte,
// line end included.
struct LineInput {
  std::int32_t number;
  std::string_view text;
  std::ostream& err;
};

// One line as the line loop hands it to a notation's dispatcher: the first
// word (nothing when none could be read), the line from its first non-blank
// byte (for the ill-formed-line message) and its number.
struct DispatchedLine {
  std::int32_t number;
  std::optional<NameToken> word;
  std::string_view line;
};

// The net that a line changes. A stack without a net (only a script could
// leave one) makes the line a bad line, reported with its whole text.
ParsedNet& current_net(const LineInput& line, ReadingContext& context);

}  // namespace vesk::readers
