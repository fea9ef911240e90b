/*
 * Formats reading messages on the caller's error stream. Both line rejections flush before
 * throwing Bye, so the text is out before the stack unwinds; write_reading_message returns and
 * leaves the next step to its caller.
 */
#include "readers/line_diagnostics.hpp"

#include <ostream>

#include "net/failures.hpp"

namespace vesk::readers {

void warn_bad_line(std::int32_t line_number, std::string_view remainder, std::ostream& err) {
  err << "bad line " << line_number << ", skipping " << remainder << '\n';
  err.flush();
  throw Bye{};
}

void report_ill_formed_line(std::int32_t line_number, std::string_view line, std::ostream& err) {
  err << "ill formed line " << line_number << " skipping " << line << '\n' << '\n';
  err.flush();
  throw Bye{};
}

void write_reading_message(std::ostream& err, std::string_view text, std::string_view name) {
  err << text << name << '\n';
  err.flush();
}

}  // namespace vesk::readers
