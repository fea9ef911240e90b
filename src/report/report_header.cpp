/*
 * Writes the start of a text report: banner, mode, net sizes and, unless the output is
 * digest-only, the net itself. write_net_description goes through the transitions first and
 * records which places their arcs have introduced; the place lines after them depend on those
 * marks, so that a place gets a line of its own only if it has tokens, has a label or was named by
 * no arc. The relations and the initial data come last.
 */
#include "report/report_header.hpp"

#include "net/failures.hpp"
#include "net/net.hpp"
#include "net/time_bound.hpp"
#include "report/net_view.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

namespace {

void put_bound_value(TextBuffer& out, TimeBound b) {
  // An unbounded upper end is an empty optional, which put_interval handles without calling this,
  // so an infinite value here is an internal error.
  if (is_infinite_bound(b)) throw InternalError("infinite bound in a static interval, please report it");
  out.put_int(bound_value(b));
}

// A closed zero lower bound with no upper bound; write_net_description leaves such an interval
// out.
bool default_interval(const TimeInterval& i) { return i.lower == closed_zero && !i.upper; }

// An open bound turns its bracket outwards: from 2 open to 5 closed prints as ]2,5], and from 2
// closed with no upper bound as [2,w[.
void put_interval(TextBuffer& out, const TimeInterval& i) {
  out.put(bound_is_open(i.lower) ? ']' : '[');
  put_bound_value(out, i.lower);
  if (!i.upper) {
    out.put(",w[");
    return;
  }
  out.put(',');
  put_bound_value(out, *i.upper);
  out.put(bound_is_open(*i.upper) ? '[' : ']');
}

void put_weighted(TextBuffer& out, std::string_view name, std::int32_t w) {
  out.put(name);
  // A weight of 1 is left implicit, so p with weight 3 prints as p*3. A weight of 0 would also
  // print as a bare name, which is why zero counts must be skipped before the call.
  if (w > 1) out.put('*').put_int(w);
  out.put(' ');
}

void put_kind_arc(TextBuffer& out, std::string_view name, std::string_view kind, std::int32_t w) {
  out.put(name).put(kind).put_int(w).put(' ');
}

// The early break relies on the cells being in ascending place order; a place that is not found
// has weight 0.
std::int32_t weight_in(SparseMarkingView v, std::int32_t place) {
  for (const MarkingCell& c : v) {
    if (c.place == place) return c.count;
    if (c.place > place) break;
  }
  return 0;
}

// "initial data" and "initial state properties" of a net with a data module.
void write_initial_data(const Net& net, TextBuffer& out) {
  const DataModuleBinding& module = *net.data_module;
  out.put("\ninitial data\n    {").put(module.state_text.text(module.initial_data)).put("}\n");
  out.put("initial state properties\n    ");
  const std::span<const std::int32_t> values = module.observables(module.initial_data);
  for (std::size_t i = 0; i < values.size(); ++i) {
    out.put(module.observable_names[i]).put('(').put_int(values[i]).put(") ");
  }
  out.put('\n');
}

}  // namespace

void write_relation_lines(const Net& net, std::span<const std::vector<std::uint8_t>> rows,
                          std::string_view op, TextBuffer& out) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // Delays the "pr " until the first entry, so an empty row writes nothing. If row 2 has entries
    // at 0 and 1, the line names transitions 0 and 1, then the operator, then transition 2.
    bool any = false;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (!row[k]) continue;
      if (!any) out.put("pr ");
      any = true;
      out.put(transition_name(net, k)).put(' ');
    }
    if (any) out.put(op).put(transition_name(net, i)).put('\n');
  }
}

void write_net_description(const Net& net, TextBuffer& out) {
  const std::size_t places = place_count(net);
  const std::size_t transitions = transition_count(net);
  std::vector<std::uint8_t> declared(places, 0);
  // An arc shows only a place's name, so a labelled place is left unmarked here and still gets a
  // "pl" line to carry its label.
  auto mark_in_arc = [&](std::int32_t p) {
    if (place_label_of(net, static_cast<std::size_t>(p)) < 0) declared[p] = 1;
  };
  auto place = [&](std::int32_t p) { return place_name(net, static_cast<std::size_t>(p)); };

  out.put("net ").put(net_name(net)).put('\n');
  SparseMarking post;
  for (std::size_t t = 0; t < transitions; ++t) {
    out.put("tr ").put(transition_name(net, t));
    const std::int32_t label = transition_label_of(net, t);
    if (label >= 0) out.put(" : ").put(transition_label_text(net, static_cast<std::size_t>(label)));
    const TimeInterval& interval = net.intervals[t];
    if (!default_interval(interval)) {
      out.put(' ');
      put_interval(out, interval);
    }
    out.put(' ');
    const SparseMarkingView pre = net.pre[t];
    for (const MarkingCell& c : pre) {
      put_weighted(out, place(c.place), c.count);
      mark_in_arc(c.place);
    }
    for (const InputCondition& c : net.input_conditions[t]) {
      const std::int32_t m = weight_in(pre, c.place);
      if (c.inhibitor == 0) {
        // A need that the plain arc already covers is not repeated: with an input weight of 2, a
        // need of 2 writes nothing and a need of 3 writes p?3. The place is marked only when
        // something was written.
        if (m < c.need) {
          put_kind_arc(out, place(c.place), "?", c.need);
          mark_in_arc(c.place);
        }
        continue;
      }
      // With an inhibitor the "?-" arc is written in either case and the "?" arc only when needed:
      // input weight 1, need 2 and inhibitor 5 give p?2 p?-5.
      if (m < c.need) put_kind_arc(out, place(c.place), "?", c.need);
      put_kind_arc(out, place(c.place), "?-", c.inhibitor);
      mark_in_arc(c.place);
    }
    // Stopwatch arcs follow the same scheme as the input conditions, with "!" and "!-", and are
    // also compared with the plain input weight.
    for (const StopwatchCondition& c : net.stopwatch_conditions[t]) {
      const std::int32_t m = weight_in(pre, c.place);
      if (c.stopwatch_inhibitor == 0) {
        if (m < c.stopwatch) {
          put_kind_arc(out, place(c.place), "!", c.stopwatch);
          mark_in_arc(c.place);
        }
        continue;
      }
      if (m < c.stopwatch) put_kind_arc(out, place(c.place), "!", c.stopwatch);
      put_kind_arc(out, place(c.place), "!-", c.stopwatch_inhibitor);
      mark_in_arc(c.place);
    }
    out.put("->").put(' ');
    // The output side is the input weight plus the change made by firing: 2 consumed with a delta
    // of -1 is written as an output of 1. Places whose sum is 0 are skipped below.
    merge_sparse_sum(pre, net.delta[t], post);
    for (const MarkingCell& c : post) {
      if (c.count == 0) continue;
      put_weighted(out, place(c.place), c.count);
      mark_in_arc(c.place);
    }
    out.put('\n');
  }
  for (const MarkingCell& c : net.initial_marking) {
    if (c.count <= 0) continue;
    out.put("pl ").put(place(c.place));
    const std::int32_t label = place_label_of(net, static_cast<std::size_t>(c.place));
    if (label >= 0) out.put(" : ").put(place_label_text(net, static_cast<std::size_t>(label)));
    out.put(" (").put_int(c.count).put(")\n");
    // Keeps the next loop from writing a second line for a place whose line, label included, has
    // just been written with its tokens.
    declared[c.place] = 1;
  }
  for (std::size_t p = 0; p < places; ++p) {
    if (declared[p]) continue;
    out.put("pl ").put(place_name(net, p));
    const std::int32_t label = place_label_of(net, p);
    if (label >= 0) out.put(" : ").put(place_label_text(net, static_cast<std::size_t>(label)));
    out.put('\n');
  }
  write_relation_lines(net, net.priority_relation, "> ", out);
  write_relation_lines(net, net.disabling_relation, "-o ", out);
  write_relation_lines(net, net.enabling_relation, "-* ", out);
  if (net.data_module) write_initial_data(net, out);
}

void print_verbose_header(const Net& net, const HeaderSettings& settings, std::ostream& stream) {
  if (options::is_lts_output(settings.output_kind)) {
    stream.flush();
    return;
  }
  TextBuffer out(stream);
  out.put(settings.version_banner).put('\n');
  out.put("mode ").put(settings.mode_flag).put(settings.applied_options_text).put('\n');
  out.put("\nINPUT NET ------------------------------------------------------- \n\n");
  out.put("parsed net ").put(net_name(net)).put("\n\n");
  out.put_int(static_cast<std::int64_t>(place_count(net))).put(" places, ");
  out.put_int(static_cast<std::int64_t>(transition_count(net))).put(" transitions\n");
  out.put('\n');
  if (settings.output_kind != options::OutputKind::digest_only) {
    write_net_description(net, out);
    out.put('\n');
  }
  out.put(settings.reading_time_text).put('\n');
  out.flush();
}

}  // namespace vesk::report
