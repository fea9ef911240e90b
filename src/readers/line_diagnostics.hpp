#pragma once
// The diagnostics of the line notations. Each writes its message on the error
// stream, flushes it and raises Bye: a rejected line ends the reading (the
// top level then exits with status 1), whatever the word "skipping" says.
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace vesk::readers {

// "bad line N, skipping R" and a line feed, where R is the unread rest of the
// line exactly as it stands (its own line end included when it reaches it).
[[noreturn]] void warn_bad_line(std::int32_t line_number, std::string_view remainder, std::ostream& err);

// "ill formed line N skipping L" where L is the line from its first non-blank
// byte through its line end, then two more line feeds.
[[noreturn]] void report_ill_formed_line(std::int32_t line_number, std::string_view line, std::ostream& err);

// A message line of the reading stage without a line number: the text, a
// line feed and a flush (the caller raises what follows).
void write_reading_message(std::ostream& err, std::string_view text, std::string_view name);

}  // namespace vesk::readers
