/*
 * Parses one line at a time into the nets of the ReadingContext, choosing the parser by the line's
 * first word. Each parser hands the unread remainder from one token reader to the next and raises
 * Bye through warn_bad_line at the first token that does not fit. Coordinates are checked and then
 * dropped. Edge and joint edge lines meet in apply_edge, which requires the first endpoint to have
 * been declared by an earlier line.
 */
#include "readers/ndr_notation.hpp"

#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "readers/line_diagnostics.hpp"
#include "readers/net_notation.hpp"
#include "readers/relations.hpp"
#include "readers/tokens.hpp"

namespace vesk::readers {

namespace {

// An interval endpoint of the transition line in the argument encoding of
// make_time_interval. An integer beyond the 32-bit range cannot be encoded in
// a bound either, so it becomes the first refused magnitude and is reported
// as an illegal bound.
struct Endpoint {
  std::int32_t argument;
  std::string_view rest;
};

std::optional<Endpoint> read_endpoint(std::string_view text) {
  const IntegerScanResult scan = scan_integer_token(text);
  switch (scan.status) {
    case IntegerScan::Absent: return std::nullopt;
    case IntegerScan::Value: return Endpoint{scan.value, scan.rest};
    case IntegerScan::OutOfRange: break;
  }
  const std::int32_t refused = static_cast<std::int32_t>(magnitude_mask);
  // The sign is kept: text starting with a minus becomes -refused - 1, other text becomes refused.
  // The complaint then comes from building the interval, not from here.
  return Endpoint{text.starts_with("-") ? -refused - 1 : refused, scan.rest};
}

std::string_view read_real_or_reject(const LineInput& line, std::string_view text,
                                     bool point_required = false) {
  const auto rest = read_real_token(text, point_required);
  // warn_bad_line does not return, so the dereference below is reached only with a value; the
  // helpers after this one rely on the same guarantee.
  if (!rest) warn_bad_line(line.number, text, line.err);
  return *rest;
}

std::string_view read_anchor_or_reject(const LineInput& line, std::string_view text) {
  const auto anchor = parse_anchor(text);
  if (!anchor) warn_bad_line(line.number, text, line.err);
  return anchor->rest;
}

NameToken read_name_or_reject(const LineInput& line, std::string_view text) {
  auto name = read_name(text);
  if (!name) warn_bad_line(line.number, text, line.err);
  return std::move(*name);
}

void reject_unless_empty(const LineInput& line, std::string_view rest) {
  if (!rest.empty()) warn_bad_line(line.number, rest, line.err);
}

}  // namespace

void parse_ndr_transition_line(const LineInput& line, ReadingContext& context) {
  std::string_view rest = read_real_or_reject(line, line.text);
  rest = read_real_or_reject(line, rest);
  NameToken name = read_name_or_reject(line, rest);
  rest = name.rest;

  // An integer right after the name starts the interval (short form);
  // anything else must be the anchor of the name (long form, with a label).
  auto lower = read_endpoint(rest);
  // The short form continues with bounds and an anchor. The long form has anchor, bounds, anchor,
  // label, anchor, so this flag also decides whether a label is read further down.
  const bool long_form = !lower;
  if (long_form) {
    rest = read_anchor_or_reject(line, rest);
    lower = read_endpoint(rest);
    if (!lower) warn_bad_line(line.number, rest, line.err);
  }
  rest = lower->rest;

  // An upper bound written as w is passed on as -1. Its blanks are skipped by hand because no
  // token reader consumes the letter.
  std::int32_t upper = -1;
  if (rest.starts_with("w")) {
    rest = skip_blanks(rest.substr(1));
  } else {
    const auto written = read_endpoint(rest);
    if (!written) warn_bad_line(line.number, rest, line.err);
    upper = written->argument;
    rest = written->rest;
  }
  // The upper bound is the first argument and the lower the second; both are 32-bit integers, so a
  // swap would still compile.
  const TimeInterval interval = make_reader_interval(upper, lower->argument, name.name, line.err);

  rest = read_anchor_or_reject(line, rest);
  std::optional<std::string> label;
  if (long_form) {
    NameToken written = read_name_or_reject(line, rest);
    label = std::move(written.name);
    rest = read_anchor_or_reject(line, written.rest);
  }
  reject_unless_empty(line, rest);

  // The net is touched only after the whole line has been accepted, so a malformed line cannot
  // leave a half-filled transition.
  ParsedNet& net = current_net(line, context);
  NetNode& transition = declare_transition(name.name, net, line.err);
  // Repeated lines for one transition narrow its interval: [0,5] followed by [3,9] leaves [3,5].
  transition_interval(transition) =
      intersect_time_intervals(transition_interval(transition), interval, transition.name, line.err);
  if (label) transition.label = std::move(*label);
}

void parse_ndr_place_line(const LineInput& line, ReadingContext& context) {
  std::string_view rest = read_real_or_reject(line, line.text);
  rest = read_real_or_reject(line, rest);
  NameToken name = read_name_or_reject(line, rest);
  const auto marking = read_count(name.rest);
  if (!marking) warn_bad_line(line.number, name.rest, line.err);
  rest = read_anchor_or_reject(line, marking->rest);

  std::optional<std::string> label;
  // Text after the marking's anchor must be a label with its own anchor and nothing more. Without
  // it, a label the place already has stays unchanged.
  if (!rest.empty()) {
    NameToken written = read_name_or_reject(line, rest);
    label = std::move(written.name);
    rest = read_anchor_or_reject(line, written.rest);
    reject_unless_empty(line, rest);
  }

  ParsedNet& net = current_net(line, context);
  NetNode& place = declare_place(name.name, net, line.err);
  add_place_marking(place, marking->value, line.err);
  if (label) place.label = std::move(*label);
}

// The symbols * and o take no count and give weight 1. Otherwise an optional mark sets the kind
// and a count must follow: 3 alone is an ordinary arc of weight 3, and a missing count gives
// nullopt.
std::optional<ArcSpecToken> read_arc_kind(std::string_view text) {
  if (text.starts_with("*")) return ArcSpecToken{ArcSpec{1, ArcKind::Enabling}, skip_blanks(text.substr(1))};
  if (text.starts_with("o")) return ArcSpecToken{ArcSpec{1, ArcKind::Disabling}, skip_blanks(text.substr(1))};
  const auto mark = read_arc_mark(text);
  const ArcKind kind = mark ? mark->kind : ArcKind::Ordinary;
  const auto count = read_count(text.substr(mark ? mark->length : 0));
  if (!count) return std::nullopt;
  return ArcSpecToken{ArcSpec{count->value, kind}, count->rest};
}

namespace {

// The kind of a relation line between two transitions, from the first byte
// of its tail; the rest of the tail is not read.
RelationKind relation_kind_of_tail(std::string_view tail) {
  if (tail.starts_with("*")) return RelationKind::Enabling;
  if (tail.starts_with("o")) return RelationKind::Disabling;
  return RelationKind::Priority;
}

// The common end of the edge and joint edge lines once both names and the
// coordinates (if any) have been read: tail is the text after the second
// name or its coordinates.
void apply_edge(const LineInput& line, ReadingContext& context, const std::string& first_name,
                const std::string& second_name, std::string_view tail) {
  if (context.nets.empty()) warn_bad_line(line.number, line.text, line.err);
  ParsedNet& net = context.nets.back();
  NetNode* first = find_node(net, first_name);
  if (first == nullptr) warn_bad_line(line.number, line.text, line.err);

  // The kinds of the ends decide what is added. After a place, the second name is declared as a
  // transition. After a transition, the second node must already exist, because its kind chooses
  // between an output arc and a relation.
  if (is_place(*first)) {
    const auto arc = read_arc_kind(tail);
    if (!arc) warn_bad_line(line.number, tail, line.err);
    reject_unless_empty(line, read_anchor_or_reject(line, arc->rest));
    NetNode& transition = declare_transition(second_name, net, line.err);
    add_input_arc(transition, arc->spec, *first);
    return;
  }

  NetNode* second = find_node(net, second_name);
  if (second == nullptr) warn_bad_line(line.number, line.text, line.err);
  if (!is_place(*second)) {
    add_priority_pair(*first, *second, context.priority_flag, relation_kind_of_tail(tail));
    return;
  }
  const auto weight = read_count(tail);
  if (!weight) warn_bad_line(line.number, tail, line.err);
  reject_unless_empty(line, read_anchor_or_reject(line, weight->rest));
  add_output_arc(*first, weight->value, *second);
}

}  // namespace

void parse_ndr_j_line(const LineInput& line, ReadingContext& context) {
  const NameToken first = read_name_or_reject(line, line.text);
  const NameToken second = read_name_or_reject(line, first.rest);
  apply_edge(line, context, first.name, second.name, second.rest);
}

void parse_ndr_edge_line(const LineInput& line, ReadingContext& context) {
  const NameToken source = read_name_or_reject(line, line.text);
  // Without coordinates after the first name the line is a joint edge line.
  const auto after_x1 = read_real_token(source.rest, true);
  const auto after_y1 = after_x1 ? read_real_token(*after_x1) : std::nullopt;
  if (!after_y1) return parse_ndr_j_line(line, context);

  const NameToken target = read_name_or_reject(line, *after_y1);
  std::string_view rest = read_real_or_reject(line, target.rest);
  rest = read_real_or_reject(line, rest);
  apply_edge(line, context, source.name, target.name, rest);
}

void dispatch_ndr_line(const DispatchedLine& line, ReadingContext& context) {
  // Every recognised word returns from its parser. A line with no word, or with another one, falls
  // through to the report, which receives the whole line and raises Bye.
  if (line.word) {
    const LineInput input{line.number, skip_blanks(line.word->rest), context.err};
    const std::string& word = line.word->name;
    if (word == "p") return parse_ndr_place_line(input, context);
    if (word == "t") return parse_ndr_transition_line(input, context);
    if (word == "e") return parse_ndr_edge_line(input, context);
    if (word == "j") return parse_ndr_j_line(input, context);
    if (word == "h") return parse_net_name_line(input, context);
  }
  report_ill_formed_line(line.number, line.line, context.err);
}

}  // namespace vesk::readers
