#pragma once
// The output step of a finished construction: the REACHABILITY ANALYSIS
// section for the text output kinds, or the stored graph written as a
// labelled transition system. One routine, instantiated per kind of store:
// the store's view, its walker and its report binding are its parameters.
//
// The LTS writers hang off one branch per format; a format whose writer is
// not part of this build is refused with a message and exit status 1.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "graph/exploration_outcome.hpp"
#include "net/failures.hpp"
#include "options/option_cells.hpp"
#include "report/property_encodings.hpp"
#include "report/reachability_report.hpp"

namespace vesk::lts {

struct OutputStreams {
  std::ostream* output = nullptr;
  std::ostream* digest = nullptr;
  std::ostream* error = nullptr;
};

// What the output step reads of the run, taken from the option cells once.
struct LtsSettings {
  options::OutputKind output_kind = options::OutputKind::verbose;
  // The family's graph is complete even when unbounded (omega markings), so
  // an unbounded outcome may still be written.
  bool complete_when_unbounded = false;
  std::string output_file_name;  // "" for the standard output
  // The property encodings as the run's output resolved them.
  PropertyEncodingOptions encodings;
};

LtsSettings lts_settings(const options::OptionCells& options);

// Writes the message and a line end on the error stream and flushes it.
void write_error_line(std::ostream& error, std::string_view message);

// What a format's prologue decides from the way the exploration ended.
enum class LtsPrologue : std::uint8_t { write, skip, refuse };

// .aut, .mec, .bcg: only a completed exploration, or a coverability graph
// that found an unbounded place (then, with state properties on, the graph
// is replaced by a notice on the output stream).
LtsPrologue lts_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome,
                         const ResolvedPropertyEncodings& encodings, std::ostream& output);
// .ktz also writes the partial graph of a -c or -t limit.
LtsPrologue ktz_prologue(const LtsSettings& settings, const ExplorationOutcome& outcome);

// Refusal of a format whose writer this build lacks (message, error exit).
[[noreturn]] void refuse_unbuilt_format(std::string_view format, std::ostream& error);

// Raised by an LTS writer that cannot complete its file (a name the format
// cannot carry, a library that cannot be loaded, a write error).
struct LtsWriteError {
  std::string message;
};

// Removes the named output file unless it is the standard output ("").
void remove_output_file(const std::string& name);

// The per-format writers of one kind of store. Each is called once the
// encodings are resolved and the exploration's ending allows a graph; it
// writes (and closes) the output or raises LtsWriteError. The writers of a
// store kind derive from this and replace the formats they can write.
struct UnbuiltLtsWriters {
  std::ostream* error = nullptr;
  void write_aut(const ResolvedPropertyEncodings&) { refuse_unbuilt_format("aut", *error); }
  void write_mec(const ResolvedPropertyEncodings&) { refuse_unbuilt_format("mec", *error); }
  void write_bcg(const ResolvedPropertyEncodings&) { refuse_unbuilt_format("bcg", *error); }
  void write_ktz(const ResolvedPropertyEncodings&) { refuse_unbuilt_format("ktz", *error); }
};

// `report(stream, heading, verbosity)` writes the store's REACHABILITY
// ANALYSIS section on the given stream. On a failed LTS output the section
// (without its heading, in full) goes to the digest stream, then Bye is
// raised for the top level to end the run with status 1.
template <class Report, class Writers = UnbuiltLtsWriters>
void write_transition_system(const LtsSettings& settings, const ExplorationOutcome& outcome,
                             const OutputStreams& streams, Report&& report, Writers writers = Writers{}) {
  using options::OutputKind;
  if constexpr (requires { writers.error; }) {
    if (writers.error == nullptr) writers.error = streams.error;
  }
  const OutputKind kind = settings.output_kind;
  auto fail = [&](std::string_view message) {
    write_error_line(*streams.error, message);
    report(*streams.digest, report::ReportHeading::without, 1);
    streams.digest->flush();
    throw Bye{};
  };
  auto write_lts = [&](auto&& write, const ResolvedPropertyEncodings& encodings) {
    try {
      write(encodings);
    } catch (const LtsWriteError& failure) {
      remove_output_file(settings.output_file_name);
      fail(failure.message);
    }
  };
  switch (kind) {
    case OutputKind::verbose:
    case OutputKind::unset: report(*streams.output, report::ReportHeading::with, 1); break;
    case OutputKind::digest_only: report(*streams.output, report::ReportHeading::with, 0); break;
    case OutputKind::aut:
    case OutputKind::mec:
    case OutputKind::bcg: {
      const EncodingDefaults defaults = kind == OutputKind::aut   ? aut_encoding_defaults
                                        : kind == OutputKind::mec ? mec_encoding_defaults
                                                                  : bcg_encoding_defaults;
      PropertyEncodingOptions cells = settings.encodings;
      const ResolvedPropertyEncodings encodings = resolve_property_encodings(cells, defaults);
      switch (lts_prologue(settings, outcome, encodings, *streams.output)) {
        case LtsPrologue::refuse: fail("could not build lts, check error log for details"); break;
        case LtsPrologue::skip: break;
        case LtsPrologue::write:
          if (kind == OutputKind::aut) {
            write_lts([&](const auto& e) { writers.write_aut(e); }, encodings);
          } else if (kind == OutputKind::mec) {
            write_lts([&](const auto& e) { writers.write_mec(e); }, encodings);
          } else {
            write_lts([&](const auto& e) { writers.write_bcg(e); }, encodings);
          }
          break;
      }
      break;
    }
    case OutputKind::ktz: {
      PropertyEncodingOptions cells = settings.encodings;
      const ResolvedPropertyEncodings encodings = resolve_property_encodings(cells, ktz_encoding_defaults);
      if (ktz_prologue(settings, outcome) == LtsPrologue::refuse) {
        fail("could not build kts, check error log for details");
      }
      write_lts([&](const auto& e) { writers.write_ktz(e); }, encodings);
      break;
    }
    case OutputKind::alt: break;
  }
  streams.output->flush();
}

}  // namespace vesk::lts
