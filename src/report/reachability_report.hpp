#pragma once
// The REACHABILITY ANALYSIS section: how the construction ended, the
// boundedness verdict, the numbers of states and edges and, in full output,
// the listings of every stored state and of every state's successors.
#include <cstdint>
#include <ostream>
#include <string_view>

#include "graph/exploration_outcome.hpp"
#include "graph/stored_graph.hpp"
#include "graph/stored_graph_walk.hpp"
#include "report/net_view.hpp"
#include "report/report_settings.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

// What the section reads of the run besides its settings.
struct ReachabilityReportRun {
  std::int64_t edge_count = 0;
  std::int64_t state_count = 0;
  ExplorationOutcome outcome;
  std::string_view prestep_time;  // "" outside -P and -V
  std::string_view construction_time;
  // Run-wide latch: once a limit was reported as the class limit, every later
  // limit of the run is too.
  bool* class_limit_reached = nullptr;
  // The numbers shown come from a numbering walk (mode -U, or class
  // inclusion with compact numbering).
  bool renumber = false;
};

enum class ReportHeading : std::uint8_t { without, with };

// The verdict and count lines. Returns true when the listings follow.
bool write_reachability_summary(const Net& net, const ReportSettings& settings,
                                const ReachabilityReportRun& run, std::int32_t verbosity,
                                std::int32_t earlier_number, std::int32_t later_number, TextBuffer& out);
// The closing time line: pre-step time and " + " when there is one, then the
// construction time.
void write_time_line(const ReachabilityReportRun& run, TextBuffer& out);

// `print_state(out, s)` writes a state's listing entry and
// `print_successors(out, s)` its successor line.
template <graph::StoredGraphView G, class StatePrinter, class SuccessorPrinter>
void print_reachability_report(const Net& net, const ReportSettings& settings,
                               const ReachabilityReportRun& run, G& g, typename G::State root,
                               std::ostream& stream, ReportHeading heading, std::int32_t verbosity,
                               StatePrinter&& print_state, SuccessorPrinter&& print_successors) {
  using State = typename G::State;
  if (!settings.explore) return;
  TextBuffer out(stream);
  if (heading == ReportHeading::with) {
    out.put("\nREACHABILITY ANALYSIS ------------------------------------------- \n\n");
  }
  const graph::WalkOrder order =
      settings.depth_first ? graph::WalkOrder::depth_first : graph::WalkOrder::breadth_first;
  if (run.renumber) {
    graph::NumberStates<G> numbering{&g};
    graph::emit_stored_graph(g, root, graph::WalkOrder::breadth_first, numbering);
  }
  auto witness_number = [&](StateHandle h) -> std::int32_t {
    if (h == no_state_handle) return 0;
    const State s = static_cast<State>(h);
    return g.is_state(s) ? g.state_number(s) : 0;
  };
  const bool listings =
      write_reachability_summary(net, settings, run, verbosity, witness_number(run.outcome.earlier),
                                 witness_number(run.outcome.later), out);
  if (!listings) {
    out.drain();
    return;
  }
  out.put(settings.family->markings ? "\nMARKINGS:\n\n" : "\nCLASSES:\n\n");
  graph::emit_stored_graph(g, root, order, [&](State s) { print_state(out, s); });
  out.put("\nREACHABILITY GRAPH:\n\n");
  graph::emit_stored_graph(g, root, order, [&](State s) { print_successors(out, s); });
  out.put('\n');
  write_time_line(run, out);
  out.drain();
}

}  // namespace vesk::report
