#pragma once
// The output step of a finished construction: the REACHABILITY ANALYSIS
// section for the text output kinds, or the stored graph written as a
// labelled transition system. One routine, instantiated per kind of store:
// the store's report binding and its writers (graph_writers.hpp) are its
// parameters.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "graph/exploration_outcome.hpp"
#include "lts/lts_error.hpp"
#include "lts/lts_settings.hpp"
#include "net/failures.hpp"
#include "options/lts_formats.hpp"
#include "options/option_cells.hpp"
#include "report/property_encodings.hpp"
#include "report/reachability_report.hpp"

namespace vesk::lts {

struct OutputStreams {
  std::ostream* output = nullptr;
  std::ostream* digest = nullptr;
  std::ostream* error = nullptr;
};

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

// Removes the named output file unless it is the standard output ("") or
// not a regular file (a device such as /dev/full is never removed).
void remove_output_file(const std::string& name);

// The writer set of an output step that was handed no graph: every format
// is an internal error. The writers of a kind of graph (graph_writers.hpp)
// take its place; each is called once the encodings are resolved and the
// exploration's ending allows a graph, and writes (and closes) the output
// or raises LtsWriteError.
struct UnbuiltLtsWriters {
  std::ostream* error = nullptr;
  [[noreturn]] static void no_graph() {
    throw InternalError("an LTS output without its graph, please report it");
  }
  void write_aut(const ResolvedPropertyEncodings&) { no_graph(); }
  void write_mec(const ResolvedPropertyEncodings&) { no_graph(); }
  void write_bcg(const ResolvedPropertyEncodings&) { no_graph(); }
  void write_ktz(const ResolvedPropertyEncodings&) { no_graph(); }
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
  auto write_lts = [&](const ResolvedPropertyEncodings& encodings) {
    try {
      switch (kind) {
        case OutputKind::aut: writers.write_aut(encodings); break;
        case OutputKind::mec: writers.write_mec(encodings); break;
        case OutputKind::bcg: writers.write_bcg(encodings); break;
        case OutputKind::ktz: writers.write_ktz(encodings); break;
        default: break;
      }
    } catch (const LtsWriteError& failure) {
      remove_output_file(settings.output_file_name);
      fail(failure.message);
    } catch (...) {
      // Whatever else ends a writer (memory running out above all) is
      // reported further up, but no file it left half written may remain.
      remove_output_file(settings.output_file_name);
      throw;
    }
  };
  switch (kind) {
    case OutputKind::verbose:
    case OutputKind::unset: report(*streams.output, report::ReportHeading::with, 1); break;
    case OutputKind::digest_only: report(*streams.output, report::ReportHeading::with, 0); break;
    case OutputKind::aut:
    case OutputKind::mec:
    case OutputKind::bcg:
    case OutputKind::ktz: {
      const options::LtsFormat& format = *options::lts_format(kind);
      PropertyEncodingOptions cells = settings.encodings;
      const ResolvedPropertyEncodings encodings = resolve_property_encodings(cells, format.defaults);
      const LtsPrologue prologue = format.prologue == options::LtsPrologueRule::partial_graph
                                       ? ktz_prologue(settings, outcome)
                                       : lts_prologue(settings, outcome, encodings, *streams.output);
      switch (prologue) {
        case LtsPrologue::refuse:
          fail(format.prologue == options::LtsPrologueRule::partial_graph
                   ? "could not build kts, check error log for details"
                   : "could not build lts, check error log for details");
          break;
        case LtsPrologue::skip: break;
        case LtsPrologue::write: write_lts(encodings); break;
      }
      break;
    }
    case OutputKind::alt: break;
  }
  streams.output->flush();
}

}  // namespace vesk::lts
