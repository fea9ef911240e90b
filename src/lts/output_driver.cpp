#include "lts/output_driver.hpp"

#include <cstdio>
#include <string>

#include "net/failures.hpp"

namespace vesk::lts {

void write_error_line(std::ostream& error, std::string_view message) {
  error.write(message.data(), static_cast<std::streamsize>(message.size()));
  error.put('\n');
  error.flush();
}

LtsPrologue lts_prologue(const options::OptionCells& options, const ExplorationOutcome& outcome,
                         const ResolvedPropertyEncodings& encodings, std::ostream& output) {
  if (outcome.is_completed()) return LtsPrologue::write;
  if (options.mode_family == "-C" && outcome.kind == OutcomeKind::unbounded) {
    if (encodings.state_encoding > 0) {
      output << "net is unbounded, cannot print state properties\n";
      return LtsPrologue::skip;
    }
    return LtsPrologue::write;
  }
  return LtsPrologue::refuse;
}

LtsPrologue ktz_prologue(const options::OptionCells& options, const ExplorationOutcome& outcome) {
  if (outcome.is_completed() || outcome.kind == OutcomeKind::limit) return LtsPrologue::write;
  if (options.mode_family == "-C" && outcome.kind == OutcomeKind::unbounded) return LtsPrologue::write;
  return LtsPrologue::refuse;
}

void refuse_unbuilt_format(std::string_view format, std::ostream& error) {
  std::string message = "output format .";
  message.append(format).append(" is not supported by this build");
  write_error_line(error, message);
  throw Bye{};
}

void remove_output_file(const std::string& name) {
  if (!name.empty()) std::remove(name.c_str());
}

}  // namespace vesk::lts
