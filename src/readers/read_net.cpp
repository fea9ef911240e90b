/*
 * Reads one net from a stream in the chosen notation. Line-based notations are loaded whole and
 * cut into lines, each dispatched against a shared context whose net stack starts with one empty
 * net; that net is moved out at the end. Scripts and PNML go to their own readers with the same
 * context, and interval failures from any of them leave as Bye.
 */
#include "readers/read_net.hpp"

#include <array>
#include <istream>
#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "readers/line_diagnostics.hpp"
#include "readers/ndr_notation.hpp"
#include "readers/net_notation.hpp"
#include "readers/notations.hpp"
#include "readers/tokens.hpp"

namespace vesk::readers {

namespace {

// Copying the stream buffer would take a failed read for the end of the
// input; reading through the stream lets the failure reach the caller.
std::string read_whole_input(std::istream& input) {
  std::string text;
  std::array<char, 1 << 16> chunk;
  // The last, partly filled read fails but still has a count above 0, so its bytes are appended
  // before the next read ends the loop.
  while (input.read(chunk.data(), chunk.size()) || input.gcount() > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(input.gcount()));
  }
  if (input.bad()) throw ReadFailure{};
  return text;
}

// Needs a non-empty stack; the net is moved out before its emptied slot is popped.
ParsedNet take_top_net(NetStack& nets) {
  ParsedNet net = std::move(nets.back());
  nets.pop_back();
  return net;
}

}  // namespace

std::optional<InputNotation> notation_from_name(std::string_view name) {
  if (name == "net") return InputNotation::Net;
  if (name == "ndr") return InputNotation::Ndr;
  if (name == "tpn") return InputNotation::Tpn;
  if (name == "pnml") return InputNotation::Pnml;
  if (name == "tts") return InputNotation::Tts;
  return std::nullopt;
}

void read_net_lines(InputNotation notation, std::string_view input, ReadingContext& context) {
  const auto dispatch = notation == InputNotation::Ndr ? dispatch_ndr_line : dispatch_net_line;
  std::int32_t line_counter = 1;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    // A line keeps its '\n', and a last line without one takes the rest: "a\nb" gives lengths 2
    // and 1.
    const std::size_t length = end == std::string_view::npos ? input.size() : end + 1;
    const std::string_view line = skip_blanks(input.substr(0, length));
    input.remove_prefix(length);
    if (!line.empty() && line.front() != '#') {
      dispatch(DispatchedLine{line_counter, read_name(line), line}, context);
    }
    // Counting sits outside the test so that skipped lines still advance the number.
    ++line_counter;
  }
}

ParsedNet read_input_net(InputNotation notation, std::istream& input, const std::string& input_name,
                         std::ostream& err) {
  NetStack nets;
  // The line notations push no net of their own here, so take_top_net relies on this one.
  nets.emplace_back();
  ReadingContext context{nets, err};
  try {
    switch (notation) {
      case InputNotation::Net:
      case InputNotation::Ndr: {
        // The lines are views into this string, so it has to live until the loop is done.
        const std::string text = read_whole_input(input);
        read_net_lines(notation, text, context);
        return take_top_net(nets);
      }
      case InputNotation::Tpn:
      case InputNotation::Tts: return read_tpn_script(input, input_name, context);
      case InputNotation::Pnml: return read_pnml_file(input, input_name, context);
    }
  } catch (const BoundOverflow&) {
    // The interval messages are written where the interval was refused.
    throw Bye{};
  } catch (const EmptyInterval&) {
    throw Bye{};
  }
  // Reached only when the notation holds a value outside the enumerators, as each case returns.
  throw InternalError("control shouldn't reach here");
}

ParsedNet& current_net(const LineInput& line, ReadingContext& context) {
  // The check must come before back(), which is undefined on an empty vector.
  if (context.nets.empty()) warn_bad_line(line.number, line.text, line.err);
  return context.nets.back();
}

}  // namespace vesk::readers
