#include "lts/output_driver.hpp"

#include <cstdio>
#include <string>

#include "net/failures.hpp"
#include "options/family_traits.hpp"

namespace vesk::lts {

LtsSettings lts_settings(const options::OptionCells& options) {
  LtsSettings s;
  s.output_kind = options.output_kind;
  s.complete_when_unbounded = options::family_traits(options.mode_family).complete_when_unbounded;
  s.output_file_name = options.output_file_name;
  s.encodings = run_encodings(options);
  return s;
}

void write_error_line(std::ostream& error, std::string_view message) {
  error.write(message.data(), static_cast<std::streamsize>(message.size()));
  error.put('\n');
  error.flush();
}

LtsPrologue lts_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome,
                         const ResolvedPropertyEncodings& encodings, std::ostream& output) {
  if (outcome.is_completed()) return LtsPrologue::write;
  if (settings.complete_when_unbounded && outcome.kind == OutcomeKind::unbounded) {
    if (encodings.state_encoding > 0) {
      output << "net is unbounded, cannot print state properties\n";
      return LtsPrologue::skip;
    }
    return LtsPrologue::write;
  }
  return LtsPrologue::refuse;
}

LtsPrologue ktz_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome) {
  if (outcome.is_completed() || outcome.kind == OutcomeKind::limit) return LtsPrologue::write;
  if (settings.complete_when_unbounded && outcome.kind == OutcomeKind::unbounded) return LtsPrologue::write;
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
