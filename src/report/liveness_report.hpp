#pragma once
// The LIVENESS ANALYSIS section that closes every text report, and the digest
// table written after every run (text report or LTS) unless -d was given.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "graph/exploration_outcome.hpp"
#include "graph/stored_graph.hpp"
#include "report/liveness_flags.hpp"
#include "report/net_view.hpp"
#include "report/report_settings.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// What the section reads of the run besides its settings.
struct LivenessReportRun {
  std::int64_t edge_count = 0;
  std::int64_t state_count = 0;
  ExplorationOutcome outcome;
  std::ostream* output = nullptr;
  std::ostream* digest = nullptr;
  std::string_view liveness_time;
  // Cleared by a construction that found a place unbounded.
  bool bounded = true;
  // Numbers of state and transition property sets; negative: not recorded.
  std::int32_t state_property_sets = -1;
  std::int32_t transition_property_sets = -1;
};

// The text from the title down to the dead lists, and the digest-output time
// line; false when the full-output listings are not to follow (digest
// output, no liveness result, or the section was not asked for).
bool write_liveness_verdicts(const Net& net, const ReportSettings& settings, const LivenessReportRun& run,
                             const LivenessFlags* flags, bool all_live, TextBuffer& out);
// "\nANALYSIS COMPLETED ...", the text part's last line.
void write_analysis_completed(TextBuffer& out);
// The digest table (when the settings and the outcome ask for it) and the final
// flushes of the section.
void write_digest_table(const Net& net, const ReportSettings& settings, const LivenessReportRun& run,
                        const LivenessFlags* flags, bool have_result);

// The components of the stored graph with their member states, then the
// graph between components (every distinct transition/target-component pair
// leaving each component's states), then the liveness time.
template <graph::StoredGraphView G>
void write_component_listings(const Net& net, const G& g, const LivenessResult<typename G::State>& result,
                              std::string_view liveness_time, TextBuffer& out) {
  using State = typename G::State;
  auto members = [&](std::size_t c, auto&& f) {
    for (State s = result.component_lists[c]; g.is_state(s) && g.component(s) >= 0; s = g.link(s)) {
      f(s);
    }
  };
  out.put("\nSTRONG CONNECTED COMPONENTS:\n\n");
  const std::size_t k = result.component_lists.size();
  for (std::size_t c = 0; c < k; ++c) {
    if (c > 0) out.put('\n');
    out.put_int(static_cast<std::int64_t>(c)).put(" :");
    members(c, [&](State s) { out.put(' ').put_int(g.state_number(s)); });
  }
  out.put("\n\nSCC GRAPH:\n\n");
  // Pairs already written on the current line; emptied key by key so that a
  // large component does not make every later line pay for its table.
  std::unordered_set<std::uint64_t> written;
  std::vector<std::uint64_t> line_items;
  const std::size_t transitions = transition_count(net);
  for (std::size_t c = 0; c < k; ++c) {
    if (c > 0) out.put('\n');
    out.put_int(static_cast<std::int64_t>(c)).put(" ->");
    for (const std::uint64_t key : line_items) written.erase(key);
    line_items.clear();
    bool first = true;
    members(c, [&](State s) {
      const std::size_t count = g.edge_count(s);
      for (std::size_t i = 0; i < count; ++i) {
        const State t = g.edge_target(s, i);
        if (!g.is_state(t)) continue;
        const std::int32_t c2 = g.component(t);
        if (c2 < 0) continue;
        graph::for_each_edge_transition(g, s, i, [&](std::int32_t tr) {
          if (tr < 0 || static_cast<std::size_t>(tr) >= transitions) return;
          const std::uint64_t key = (static_cast<std::uint64_t>(c2) << 32) | static_cast<std::uint32_t>(tr);
          if (!written.insert(key).second) return;
          line_items.push_back(key);
          out.put(first ? " " : ", ");
          first = false;
          out.put(transition_name(net, static_cast<std::size_t>(tr))).put('/').put_int(c2);
        });
      }
    });
  }
  out.put("\n\n").put(liveness_time).put('\n');
}

// The whole section: the text part (for a text output kind) and the digest.
// `result` and `flags` are absent when no liveness flags were computed.
template <graph::StoredGraphView G>
void print_liveness_report(const Net& net, const ReportSettings& settings, const LivenessReportRun& run,
                           const G& g, const LivenessResult<typename G::State>* result,
                           const LivenessFlags* flags) {
  if (!options::is_lts_output(settings.output_kind)) {
    TextBuffer out(*run.output);
    const bool listings = write_liveness_verdicts(net, settings, run, result ? flags : nullptr,
                                                  result ? result->all_live : false, out);
    if (listings && result) write_component_listings(net, g, *result, run.liveness_time, out);
    write_analysis_completed(out);
  }
  write_digest_table(net, settings, run, result ? flags : nullptr, result != nullptr);
}

}  // namespace vesk::report
