/*
 * Parses the place, transition, priority, label and net-name lines of a net and applies them to
 * the context's current net. The dispatcher picks a line parser by the first word. The parser
 * first cuts the text up with small readers that return what they read and the rest of the text,
 * then declares nodes and adds arcs, marking, interval, label or relations. Text that does not fit
 * goes to warn_bad_line, which has to raise, since the code after it uses the value that was
 * missing. Lists are handed on last written first, which fixes the order in which nodes are
 * declared.
 */
#include "readers/net_notation.hpp"

#include <algorithm>
#include <limits>
#include <ostream>
#include <unordered_set>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "readers/line_diagnostics.hpp"
#include "readers/relations.hpp"
#include "readers/tokens.hpp"

namespace vesk::readers {

namespace {

// A transition (on a place line) or a place (on a transition line) written
// after the place or before "->": always an ordinary arc.
struct WeightedName {
  std::int32_t weight;
  std::string name;
};

// Reads the names of a place line's pre-transitions or of a transition line's
// output places: each a name, optionally "*" and a count. Collected in the
// reverse of their written order. Nothing when a "*" lacks its count or a "?"
// follows a name.
struct WeightedNames {
  std::vector<WeightedName> names;  // last written first
  // A view into the line's own text, valid only as long as that text is.
  std::string_view rest;
};

std::optional<WeightedNames> read_weighted_names(std::string_view text) {
  WeightedNames result;
  // Ends at the first text that is no name; the callers judge from rest whether that text may
  // stand there. No name at all is a valid, empty result.
  while (auto name = read_name(text)) {
    std::string_view rest = name->rest;
    std::int32_t weight = 1;
    if (rest.starts_with("*")) {
      const auto count = read_count(skip_blanks(rest.substr(1)));
      if (!count) return std::nullopt;
      weight = count->value;
      rest = count->rest;
    } else if (rest.starts_with("?")) {
      return std::nullopt;
    }
    result.names.push_back({weight, std::move(name->name)});
    text = rest;
  }
  // "a*2 b" comes out as b with weight 1, then a with weight 2.
  std::reverse(result.names.begin(), result.names.end());
  result.rest = skip_blanks(text);
  return result;
}

struct NameAndLabel {
  std::string name;
  std::string label;
  std::string_view rest;
};

// The name and the optional ":" label that begin a place or transition line.
NameAndLabel read_name_and_label(const LineInput& line) {
  auto name = read_name(line.text);
  if (!name) warn_bad_line(line.number, line.text, line.err);
  NameAndLabel result{std::move(name->name), {}, name->rest};
  if (result.rest.starts_with(":")) {
    auto label = read_name(skip_blanks(result.rest.substr(1)));
    // The message shows the text from the ":" on, because result.rest has not moved past it yet.
    if (!label) warn_bad_line(line.number, result.rest, line.err);
    result.label = std::move(label->name);
    result.rest = label->rest;
  }
  return result;
}

struct IntervalEndpoint {
  std::int64_t value;  // saturated: anything beyond the 32-bit range stays beyond the encoding
  std::string_view rest;
};

std::optional<IntervalEndpoint> read_interval_digits(std::string_view text) {
  std::size_t i = 0;
  std::int64_t value = 0;
  while (i < text.size() && is_digit(text[i])) {
    // The cap of 2^40 is applied at each digit: ten times the cap plus 9 still fits 64 bits, so a
    // number of any length cannot overflow, and a capped value stays above the 32-bit range.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 40);
    ++i;
  }
  if (i == 0) return std::nullopt;
  return IntervalEndpoint{value, skip_blanks(text.substr(i))};
}

// An endpoint in the argument encoding of make_time_interval. A magnitude
// beyond what a bound can hold is clamped to the first refused magnitude, so
// that an oversized bound is reported as an illegal bound and never wraps.
std::int32_t endpoint_argument(std::int64_t value, bool open) {
  const std::int64_t refused = magnitude_mask;
  const std::int64_t magnitude = std::min(value, refused);
  // A closed 5 stays 5 and an open 5 becomes -6. The added 1 lets an open lower bound of 0 become
  // -1, distinct from a closed 0.
  return static_cast<std::int32_t>(open ? -(magnitude + 1) : magnitude);
}

}  // namespace

// Adds a place line's count to the marking of its place. Markings are 32-bit
// counts, so a sum that would leave that range is refused rather than wrapped.
void add_place_marking(NetNode& place, std::int32_t count, std::ostream& err) {
  std::int32_t& marking = place_marking(place);
  // Widened before the addition: a marking of 2147483647 and a count of 1 give 2147483648, which
  // the test can see. The marking is written only after the test, so a refused count leaves it
  // alone.
  const std::int64_t sum = static_cast<std::int64_t>(marking) + count;
  if (sum > std::numeric_limits<std::int32_t>::max()) {
    err << "marking too large for place " << place.name << '\n';
    err.flush();
    throw Bye{};
  }
  marking = static_cast<std::int32_t>(sum);
}

// Builds the interval of a line, writing the reader's message for a refused
// one before the failure goes on to the caller.
TimeInterval make_reader_interval(std::int32_t upper, std::int32_t lower, std::string_view name,
                                  std::ostream& err) {
  // The bare throw in both handlers passes on the original exception, so callers can still tell
  // the two refusals apart by type.
  try {
    return make_time_interval(upper, lower);
  } catch (const BoundOverflow&) {
    write_reading_message(err, "illegal bound in interval for transition ", name);
    throw;
  } catch (const EmptyInterval&) {
    write_reading_message(err, "empty interval for transition ", name);
    throw;
  }
}

// The bracket's direction tells open from closed: "]" opens and "[" closes the lower end, while at
// the upper end "]" is closed and "[" is open. So "[2,5[" gives lower 2 and upper -6, and "]2,w["
// gives lower -3 and upper -1, the value for no upper bound.
std::optional<WrittenInterval> parse_time_interval(std::string_view text) {
  if (!text.starts_with("[") && !text.starts_with("]")) return std::nullopt;
  const bool lower_open = text.front() == ']';
  const auto lower = read_interval_digits(skip_blanks(text.substr(1)));
  if (!lower || !lower->rest.starts_with(",")) return std::nullopt;
  std::string_view rest = skip_blanks(lower->rest.substr(1));
  WrittenInterval interval;
  interval.lower = endpoint_argument(lower->value, lower_open);
  if (rest.starts_with("w")) {
    rest = skip_blanks(rest.substr(1));
    // An unbounded end can only be written open, so "[2,w]" is malformed.
    if (!rest.starts_with("[")) return std::nullopt;
    interval.upper = -1;
  } else {
    const auto upper = read_interval_digits(rest);
    if (!upper) return std::nullopt;
    rest = upper->rest;
    if (!rest.starts_with("]") && !rest.starts_with("[")) return std::nullopt;
    interval.upper = endpoint_argument(upper->value, rest.front() == '[');
  }
  interval.rest = skip_blanks(rest.substr(1));
  return interval;
}

// Stops at the first text that is no name and leaves it in rest, so the caller has to check that
// what follows is "->" or the end of the line.
std::optional<ArcList> parse_arc_list(std::string_view text) {
  ArcList list;
  while (auto name = read_name(text)) {
    std::string_view rest = name->rest;
    ArcKind kind = ArcKind::Ordinary;
    bool has_suffix = true;
    if (const auto mark = read_arc_mark(rest)) {
      kind = mark->kind;
      rest.remove_prefix(mark->length);
    } else if (rest.starts_with("*")) {
      rest.remove_prefix(1);
    } else {
      has_suffix = false;
    }
    std::int32_t weight = 1;
    // A suffix makes the count mandatory: "a" is read with weight 1 and "a*3" with weight 3, but
    // "a*" or "a?" makes the whole list fail.
    if (has_suffix) {
      const auto count = read_count(skip_blanks(rest));
      if (!count) return std::nullopt;
      weight = count->value;
      rest = count->rest;
    }
    list.arcs.push_back(ParsedArc{ArcSpec{weight, kind}, std::move(name->name)});
    text = rest;
  }
  std::reverse(list.arcs.begin(), list.arcs.end());
  list.rest = skip_blanks(text);
  return list;
}

// Reads name, label, count and arc section into locals, then applies them. In "pl p (2) t*2 ->
// u*3" the place p gains 2 tokens, t gets an output arc of weight 2 to p, and u gets an input arc
// of weight 3 from p.
void parse_place_line(const LineInput& line, ReadingContext& context) {
  NameAndLabel head = read_name_and_label(line);
  std::string_view rest = head.rest;

  std::int32_t count = 0;
  if (rest.starts_with("(")) {
    const auto written = read_count(skip_blanks(rest.substr(1)));
    // A malformed count moves nothing: rest still begins with "(", and the arc section below has
    // to deal with that text.
    if (written && written->rest.starts_with(")")) {
      count = written->value;
      rest = skip_blanks(written->rest.substr(1));
    }
  }

  // Arc section: pre-transitions, then "->" and the post arcs.
  const std::string_view arc_section = rest;
  auto pre = read_weighted_names(rest);
  ArcList post;
  bool section_ok = pre.has_value();
  if (section_ok) {
    rest = pre->rest;
    if (rest.starts_with("->")) {
      auto arcs = parse_arc_list(skip_blanks(rest.substr(2)));
      section_ok = arcs.has_value();
      if (section_ok) {
        // Here the arcs themselves were well formed, so the message shows just the text left after
        // them; the other failures show the whole arc section.
        if (!arcs->rest.empty()) warn_bad_line(line.number, arcs->rest, line.err);
        post = std::move(*arcs);
      }
    } else {
      // Without "->" the names would have no direction, so "pl p" is accepted and "pl p t" is
      // refused.
      section_ok = rest.empty() && pre->names.empty();
    }
  }
  if (!section_ok) warn_bad_line(line.number, arc_section, line.err);

  ParsedNet& net = current_net(line, context);
  // The reference is used after further nodes have been declared below, so declaring a node must
  // not move the existing ones.
  NetNode& place = declare_place(head.name, net, line.err);
  add_place_marking(place, count, line.err);
  // A line without a label keeps the label that an earlier line gave; a line with one replaces it.
  if (!head.label.empty()) place.label = head.label;
  for (ParsedArc& arc : post.arcs) {
    NetNode& transition = declare_transition(arc.name, net, line.err);
    add_input_arc(transition, arc.spec, place);
  }
  for (const WeightedName& pre_transition : pre->names) {
    NetNode& transition = declare_transition(pre_transition.name, net, line.err);
    add_output_arc(transition, pre_transition.weight, place);
  }
}

// Mirrors parse_place_line with the roles swapped: the list before "->" may carry arc kinds, the
// list after it just weights. A written interval is built before the net is asked for, so a
// refused one has not touched any node.
void parse_transition_line(const LineInput& line, ReadingContext& context) {
  NameAndLabel head = read_name_and_label(line);
  std::string_view rest = head.rest;

  // Stands for "[0,w[", the interval of a line that writes none.
  TimeInterval interval = make_time_interval(-1, 0);
  if (rest.starts_with("[") || rest.starts_with("]")) {
    const auto written = parse_time_interval(rest);
    if (!written) warn_bad_line(line.number, rest, line.err);
    interval = make_reader_interval(written->upper, written->lower, head.name, line.err);
    rest = written->rest;
  }

  // Arc section: input arcs, then "->" and the output places.
  const std::string_view arc_section = rest;
  auto inputs = parse_arc_list(rest);
  // Stays empty when the line has no "->", which the loop at the end tests for.
  std::optional<WeightedNames> outputs;
  bool section_ok = inputs.has_value();
  if (section_ok) {
    rest = inputs->rest;
    if (rest.starts_with("->")) {
      outputs = read_weighted_names(skip_blanks(rest.substr(2)));
      section_ok = outputs.has_value();
      if (section_ok && !outputs->rest.empty()) warn_bad_line(line.number, outputs->rest, line.err);
    } else {
      section_ok = rest.empty() && inputs->arcs.empty();
    }
  }
  if (!section_ok) warn_bad_line(line.number, arc_section, line.err);

  ParsedNet& net = current_net(line, context);
  NetNode& transition = declare_transition(head.name, net, line.err);
  // Combined with the interval the transition already has instead of replacing it, so several
  // lines for one transition all count.
  transition_interval(transition) =
      intersect_time_intervals(transition_interval(transition), interval, transition.name, line.err);
  if (!head.label.empty()) transition.label = head.label;
  for (ParsedArc& arc : inputs->arcs) {
    NetNode& place = declare_place(arc.name, net, line.err);
    add_input_arc(transition, arc.spec, place);
  }
  if (outputs) {
    for (const WeightedName& output : outputs->names) {
      NetNode& place = declare_place(output.name, net, line.err);
      add_output_arc(transition, output.weight, place);
    }
  }
}

namespace {

struct PriorityOperator {
  RelationKind kind;
  bool right_group_holds;  // the right group's transitions receive the entries
  std::size_t length;
};

// "a > b" and "b < a" mean the same: b holds the entry a. In the same way "a -* b" equals "b *-
// a". The length lets the caller step over the operator.
std::optional<PriorityOperator> read_priority_operator(std::string_view text) {
  if (text.starts_with(">")) return PriorityOperator{RelationKind::Priority, true, 1};
  if (text.starts_with("<")) return PriorityOperator{RelationKind::Priority, false, 1};
  if (text.starts_with("-o")) return PriorityOperator{RelationKind::Disabling, true, 2};
  if (text.starts_with("-*")) return PriorityOperator{RelationKind::Enabling, true, 2};
  if (text.starts_with("*-")) return PriorityOperator{RelationKind::Enabling, false, 2};
  return std::nullopt;
}

struct NameGroup {
  std::vector<std::string> names;
  std::string_view rest;
};

NameGroup read_name_group(std::string_view text) {
  NameGroup group;
  while (auto name = read_name(text)) {
    group.names.push_back(std::move(name->name));
    text = name->rest;
  }
  // After the left group this is where the operator must begin; after the right group it must be
  // empty.
  group.rest = skip_blanks(text);
  return group;
}

// Each name once, ordered by the last position at which it is written, the
// last written first.
std::vector<std::string> distinct_names_last_first(std::vector<std::string> names) {
  std::vector<std::string> distinct;
  std::unordered_set<std::string_view> seen;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (seen.insert(*it).second) distinct.push_back(std::move(*it));
  }
  return distinct;
}

}  // namespace

// Relates the transitions of one group to those of the other. "pr a b > c" makes c the holder of
// two entries, b and a, added in that order.
void parse_priority_line(const LineInput& line, ReadingContext& context) {
  NameGroup left = read_name_group(line.text);
  const auto op = read_priority_operator(left.rest);
  if (!op) {
    // A line with nothing after its keyword is accepted and does nothing; any other text without
    // an operator is refused.
    if (is_blank_text(line.text)) return;
    warn_bad_line(line.number, line.text, line.err);
  }
  NameGroup right = read_name_group(skip_blanks(left.rest.substr(op->length)));
  if (!right.rest.empty()) warn_bad_line(line.number, right.rest, line.err);

  const std::vector<std::string> left_names = distinct_names_last_first(std::move(left.names));
  const std::vector<std::string> right_names = distinct_names_last_first(std::move(right.names));
  const std::vector<std::string>& holders = op->right_group_holds ? right_names : left_names;
  const std::vector<std::string>& entries = op->right_group_holds ? left_names : right_names;
  // An operator with an empty side, as in "pr a >", is accepted too. Returning before the net is
  // asked for means that a is not declared.
  if (holders.empty() || entries.empty()) return;

  ParsedNet& net = current_net(line, context);
  for (const std::string& holder_name : holders) {
    for (const std::string& entry_name : entries) {
      // The holder is declared before the entry, so when both are new the holder comes first.
      NetNode& holder = declare_transition(holder_name, net, line.err);
      NetNode& entry = declare_transition(entry_name, net, line.err);
      add_priority_pair(entry, holder, context.priority_flag, op->kind);
    }
  }
}

// A later line replaces the name given by an earlier one.
void parse_net_name_line(const LineInput& line, ReadingContext& context) {
  auto name = read_name(line.text);
  if (!name) warn_bad_line(line.number, line.text, line.err);
  current_net(line, context).name = std::move(name->name);
}

// Unlike the other line parsers this one declares no node: the node must already be in the top
// net, so a label line has to come after a line that declares it. Both words are required, and
// text after the label is refused.
void parse_label_line(const LineInput& line, ReadingContext& context) {
  auto node_name = read_name(line.text);
  if (!node_name) warn_bad_line(line.number, line.text, line.err);
  auto label = read_name(node_name->rest);
  if (!label) warn_bad_line(line.number, node_name->rest, line.err);
  if (!label->rest.empty()) warn_bad_line(line.number, label->rest, line.err);
  // Tested before back(), which must not be called on an empty stack.
  if (context.nets.empty()) warn_bad_line(line.number, line.text, line.err);
  NetNode* node = find_node(context.nets.back(), node_name->name);
  if (node == nullptr) warn_bad_line(line.number, line.text, line.err);
  node->label = std::move(label->name);
}

void dispatch_net_line(const DispatchedLine& line, ReadingContext& context) {
  // The comparison is exact, case included; a word that matches no keyword falls through to the
  // same report as a missing word.
  if (line.word) {
    const LineInput input{line.number, skip_blanks(line.word->rest), context.err};
    const std::string& word = line.word->name;
    if (word == "tr") return parse_transition_line(input, context);
    if (word == "lb") return parse_label_line(input, context);
    if (word == "pr") return parse_priority_line(input, context);
    if (word == "pl") return parse_place_line(input, context);
    if (word == "net") return parse_net_name_line(input, context);
  }
  report_ill_formed_line(line.number, line.line, context.err);
}

}  // namespace vesk::readers
