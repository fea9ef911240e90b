/*
 * Writes the lines that say how an exploration ended. write_reachability_summary turns the outcome
 * into a verdict and picks a CountForm on the way, which then decides whether a count line
 * follows, how it ends and whether the caller goes on to the listings. When it returns false the
 * time line is already written; when it returns true the caller has to write it after the
 * listings.
 */
#include "report/reachability_report.hpp"

namespace vesk::report {

namespace {

enum class CountForm : std::uint8_t { counts, so_far, short_counts, none };

void write_counts(const ReportSettings& settings, const ReachabilityReportRun& run, CountForm form,
                  TextBuffer& out) {
  out.put_int(run.state_count);
  out.put(settings.family->markings ? " marking(s), " : " classe(s), ");
  out.put_int(run.edge_count).put(" transition(s)");
  switch (form) {
    case CountForm::so_far: out.put(", so far\n\n"); break;
    case CountForm::short_counts: out.put("\n\n"); break;
    // Serves counts, which ends with a single newline; none does not get here, since the summary
    // returns before the call.
    default: out.put('\n'); break;
  }
}

}  // namespace

void write_time_line(const ReachabilityReportRun& run, TextBuffer& out) {
  if (!run.prestep_time.empty()) out.put(run.prestep_time).put(" + ");
  out.put(run.construction_time).put('\n');
}

bool write_reachability_summary(const Net& net, const ReportSettings& settings,
                                const ReachabilityReportRun& run, std::int32_t verbosity,
                                std::int32_t earlier_number, std::int32_t later_number, TextBuffer& out) {
  const bool verbose = verbosity != 0;
  const options::FamilyTraits& family = *settings.family;
  // A witness may pair states whose data words differ: with a data module
  // the verdict is a hedge too.
  const bool hedged = settings.hedged || net.data_module != nullptr;
  // The caller passes 0 for an end of the path that has no handle or whose handle is not a state.
  auto witness_line = [&] {
    out.put("path from ").put_int(earlier_number).put(" to ").put_int(later_number);
    out.put(" increases marking\n\n");
  };
  CountForm form = CountForm::counts;
  switch (run.outcome.kind) {
    case OutcomeKind::completed:
      if (!family.definite_boundedness) out.put("possibly ");
      out.put("bounded\n\n");
      break;
    case OutcomeKind::unbounded:
      // A family that is complete when unbounded keeps its counts and, in full output, its
      // listings. For the others short output sets none, which drops the count line.
      if (family.complete_when_unbounded) {
        out.put("unbounded\n\n");
      } else if (family.markings) {
        out.put(hedged ? "net possibly unbounded\n" : "net unbounded\n");
        if (verbose) {
          witness_line();
          out.put("partial enumeration\n\n");
        } else {
          out.put('\n');
          form = CountForm::none;
        }
      } else {
        out.put(hedged ? "untimed net possibly unbounded\n" : "untimed net unbounded\n");
        if (verbose) {
          witness_line();
        } else {
          out.put('\n');
          form = CountForm::none;
        }
      }
      break;
    case OutcomeKind::limit: {
      bool class_limit = run.class_limit_reached != nullptr && *run.class_limit_reached;
      // The test for a positive limit keeps 0 from matching every state count. With a limit of
      // 1000, 1000 states report the class limit and 999 the time limit, unless the latch was
      // already set.
      if (!class_limit && settings.state_limit > 0 && run.state_count >= settings.state_limit) {
        class_limit = true;
        if (run.class_limit_reached != nullptr) *run.class_limit_reached = true;
      }
      out.put(class_limit ? "class limit reached\n" : "time limit expired\n");
      if (verbose) {
        out.put("\npartial enumeration\n\n");
      } else {
        out.put('\n');
        form = CountForm::so_far;
      }
      break;
    }
    case OutcomeKind::quasi_live:
      if (verbose) {
        out.put("quasi-live\n\npartial enumeration\n\n");
      } else {
        out.put("quasi-live\n\n");
        form = CountForm::short_counts;
      }
      break;
    case OutcomeKind::omega_enabled:
      out.put("unbounded multienabledness, some transition has no input places\n\n");
      form = CountForm::none;
      break;
    // This outcome and the two overflows below leave form at counts, so they announce a partial
    // enumeration at any verbosity and full output still goes on to the listings.
    case OutcomeKind::fbound_underflow:
      out.put("less enabled transitions than required by -en\n\npartial enumeration\n\n");
      break;
    case OutcomeKind::mbound_overflow:
      out.put("multienabledness bound overflow for transition ");
      // The outcome's index is read as a transition position here and as a place position in the
      // next case, without a range check.
      out.put(transition_name(net, run.outcome.index)).put("\n\npartial enumeration\n\n");
      break;
    case OutcomeKind::pbound_overflow:
      out.put("marking bound overflow for place ");
      out.put(place_name(net, run.outcome.index)).put("\n\npartial enumeration\n\n");
      break;
    default:
      out.put("unexpected exception in reachability analysis, please report it\n\n");
      form = CountForm::none;
      break;
  }
  if (form == CountForm::none) {
    write_time_line(run, out);
    return false;
  }
  write_counts(settings, run, form, out);
  if (form == CountForm::counts && verbose) return true;
  // In this form the count line ended with one newline, so the blank line before the time is added
  // here; so_far and short_counts have already written theirs.
  if (form == CountForm::counts) out.put('\n');
  write_time_line(run, out);
  return false;
}

}  // namespace vesk::report
