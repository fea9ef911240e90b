/*
 * Turns the liveness flags and the run's totals into the verdict text of the report and a framed
 * digest table. The verdict writer runs first for text output, and its return value tells the
 * caller whether the component listings follow. The digest writer then works independently: it
 * counts the flags again and builds its own verdict line. Both take the graph family's traits into
 * account, softening a verdict to "possibly" where the family cannot settle it. Null flags mean
 * that no liveness result exists.
 */
#include "report/liveness_report.hpp"

#include <array>

namespace vesk::report {

namespace {

constexpr std::string_view liveness_title =
    "\nLIVENESS ANALYSIS ----------------------------------------------- \n\n";
constexpr std::string_view completed_title =
    "\nANALYSIS COMPLETED ---------------------------------------------- \n\n";

// A coverability graph that found an unbounded place is complete all the same.
bool unbounded_coverability(const ReportSettings& settings, const LivenessReportRun& run) {
  return settings.family->complete_when_unbounded && run.outcome.kind == OutcomeKind::unbounded;
}

void put_padded_line(std::string& line, std::string_view text) {
  line.append("# ");
  line.append(text);
  // The frame is 72 characters wide: "# ", 69 of text and "#". The size test also protects the
  // unsigned subtraction, which would wrap for longer text; such text is written whole and pushes
  // the closing "#" to the right.
  if (text.size() < 69) line.append(69 - text.size(), ' ');
  line.append("#\n");
}

// Five columns, each right-aligned in 10 characters, one blank between.
void put_columns(std::string& line, std::initializer_list<std::string> columns) {
  bool first = true;
  for (const std::string& text : columns) {
    if (!first) line.push_back(' ');
    first = false;
    // Five columns take 5 * 10 + 4 = 54 characters, which with the 16 of the row heading and the
    // closing " #" fill the 72 of the frame. A text over 10 characters is not cut but shifts the
    // rest of its row.
    if (text.size() < 10) line.append(10 - text.size(), ' ');
    line.append(text);
  }
}

}  // namespace

bool write_liveness_verdicts(const Net& net, const ReportSettings& settings, const LivenessReportRun& run,
                             const LivenessFlags* flags, bool all_live, TextBuffer& out) {
  // Nothing is written in this case, not even the title, but the caller still adds the completion
  // line.
  if (!(settings.explore && settings.liveness)) return false;
  out.put(liveness_title);
  const options::FamilyTraits& family = *settings.family;
  if (flags == nullptr) {
    // Without flags the section ends here, so the code below may dereference them freely.
    out.put(unbounded_coverability(settings, run) ? "not applicable, net is unbounded\n"
                                                  : "enumeration not completed\n");
    return false;
  }
  if (!all_live) {
    out.put("not live\n");
  } else if (family.definite_liveness) {
    out.put("live\n");
  } else {
    out.put("possibly live\n");
  }
  const LivenessCounts n = count_liveness_flags(*flags);
  if (family.definite_reversibility) {
    // Live states are those in terminal components. If they make up the whole graph, no state can
    // be left for good; with 10 states of which 8 are live, the net is not reversible.
    out.put(n.live_states == run.state_count ? "reversible\n" : "not reversible\n");
  } else {
    out.put("possibly reversible\n");
  }
  out.put('\n');
  const bool markings = family.markings;
  const std::string_view noun = markings ? "marking(s)" : "classe(s)";
  out.put_int(n.deadlock_states).put(" dead ").put(noun).put(", ");
  out.put_int(n.live_states).put(" live ").put(noun).put('\n');
  out.put_int(n.dead_transitions).put(" dead transition(s), ");
  out.put_int(n.live_transitions).put(" live transition(s)\n");
  if (n.deadlock_states > 0) {
    out.put(markings ? "\ndead marking(s):" : "\ndead classe(s):");
    // The index in the flag vector is the state number itself. Walking down from the end lists the
    // numbers in descending order, as the dead transitions below are.
    for (std::size_t i = flags->deadlock_states.size(); i-- > 0;) {
      if (flags->deadlock_states[i]) out.put(' ').put_int(static_cast<std::int64_t>(i));
    }
    out.put('\n');
  }
  if (n.dead_transitions > 0) {
    out.put("\ndead transition(s):");
    for (std::size_t t = flags->dead_transitions.size(); t-- > 0;) {
      if (flags->dead_transitions[t]) out.put(' ').put(transition_name(net, t));
    }
    out.put('\n');
  }
  // The component listings normally end with the liveness time. Digest-only output skips them, so
  // the time is written here and false keeps the caller from printing them.
  if (settings.output_kind == options::OutputKind::digest_only) {
    out.put('\n').put(run.liveness_time).put('\n');
    return false;
  }
  return true;
}

void write_analysis_completed(TextBuffer& out) { out.put(completed_title); }

void write_digest_table(const Net& net, const ReportSettings& settings, const LivenessReportRun& run,
                        const LivenessFlags* flags, bool have_result) {
  const bool text_output = !options::is_lts_output(settings.output_kind);
  // Each way out of this function has to call this, including those that write no table. For LTS
  // output the stream is left alone.
  auto flush_output = [&] {
    if (text_output) run.output->flush();
  };
  if (!settings.digest) {
    flush_output();
    return;
  }
  const options::FamilyTraits& family = *settings.family;
  const OutcomeKind kind = run.outcome.kind;
  // Without a result the table is still worth writing if the run completed, hit a limit or is a
  // coverability graph with an unbounded place. After another outcome only the flush remains.
  if (!have_result && !(kind == OutcomeKind::completed || kind == OutcomeKind::limit ||
                        unbounded_coverability(settings, run))) {
    flush_output();
    return;
  }
  // These stay "?" when there are no flags, so the table tells an unknown count from a real zero.
  std::array<std::string, 4> counts{"?", "?", "?", "?"};  // live/dead transitions, live/dead states
  LivenessCounts n;
  if (have_result && flags != nullptr) {
    n = count_liveness_flags(*flags);
    counts = {int_text(n.live_transitions), int_text(n.dead_transitions), int_text(n.live_states),
              int_text(n.deadlock_states)};
  }

  std::string first = "net ";
  first.append(net_name(net)).append(", ").append(int_text(static_cast<std::int64_t>(place_count(net))));
  first.append(" places, ").append(int_text(static_cast<std::int64_t>(transition_count(net))));
  first.append(" transitions");

  std::string verdict;
  // An unbounded place found is conclusive, so it is tested before the limit. A run stopped by a
  // limit has seen only part of the states and can claim no more than "possibly bounded".
  if (!run.bounded) {
    verdict = "not bounded";
  } else if (!family.definite_boundedness || kind == OutcomeKind::limit) {
    verdict = "possibly bounded";
  } else {
    verdict = "bounded";
  }
  verdict.append(", ");
  if (!have_result) {
    verdict.append("possibly live");
  } else if (flags != nullptr && !all_flags_set(flags->live_transitions)) {
    // One transition that is not live settles the verdict for any family, so this comes before the
    // family's own trait is asked.
    verdict.append("not live");
  } else if (family.definite_liveness) {
    verdict.append("live");
  } else {
    verdict.append("possibly live");
  }
  verdict.append(", ");
  // The missing result must be tested first, because n is then still all zeros and comparing it
  // with the state count would give a meaningless verdict.
  if (!have_result || !family.definite_reversibility) {
    verdict.append("possibly reversible");
  } else {
    verdict.append(n.live_states == run.state_count ? "reversible" : "not reversible");
  }

  const std::int32_t sp = settings.encodings.state_encoding;
  const std::int32_t tp = settings.encodings.transition_encoding;
  const std::string state_props =
      sp > 0 ? int_text(static_cast<std::int64_t>(settings.label_state_props ? place_label_count(net)
                                                                             : place_count(net)))
             : "0";
  // An unrecorded number shows as "?" even when the encoding is off, whereas the props column then
  // shows "0".
  const std::string state_psets = run.state_property_sets < 0 ? "?"
                                  : sp > 0                    ? int_text(run.state_property_sets)
                                                              : "0";
  const std::string transition_props =
      tp > 0 ? int_text(static_cast<std::int64_t>(
                   settings.label_transition_props ? transition_label_count(net) : transition_count(net)))
             : "0";
  const std::string transition_psets = run.transition_property_sets < 0 ? "?"
                                       : tp > 0 ? int_text(run.transition_property_sets)
                                                : "0";

  std::string table;
  put_padded_line(table, first);
  put_padded_line(table, verdict);
  table.append("# abstraction        count      props      psets       dead       live #\n");
  table.append("#      states   ");
  // The columns put dead before live, the reverse of the order in counts, hence the descending
  // indices here and in the transitions row.
  put_columns(table, {int_text(run.state_count), state_props, state_psets, counts[3], counts[2]});
  table.append(" # \n");
  table.append("# transitions   ");
  put_columns(table, {int_text(run.edge_count), transition_props, transition_psets, counts[1], counts[0]});
  table.append(" #\n");
  // The table is assembled completely and handed over in one write, so the digest stream gets it
  // as a single block.
  run.digest->write(table.data(), static_cast<std::streamsize>(table.size()));
  run.digest->flush();
  flush_output();
}

}  // namespace vesk::report
