/*
 * Fits the chosen mode to the timing, priorities and data of the net, with the option cells as the
 * state that passes from step to step. The interval scan clears feature flags, and the rewriting
 * then uses them to replace a mode family that does not suit the net. Multi-enabledness is refused
 * only after that, since the rewriting may have cleared it. adjust_for_dispatch reads the resolved
 * family, so it belongs after resolve_mode. A bad list or a refused setting ends in a flushed
 * message and a thrown Bye.
 */
#include "cli/mode.hpp"

#include <optional>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "options/family_traits.hpp"

namespace vesk::cli {

namespace {

std::string_view skip_list_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_name_blank(text[i])) ++i;
  return text.substr(i);
}

bool is_closed_zero(TimeBound bound) { return !bound_is_open(bound) && bound_magnitude(bound) == 0; }

bool is_open_or_infinite(TimeBound bound) { return bound_is_open(bound) || is_infinite_bound(bound); }

void choose_reachability(options::OptionCells& cells) {
  cells.mode_family = "-R";
  cells.mode_flag = "-R";
}

}  // namespace

void scan_time_intervals(std::span<const TimeInterval> intervals, options::OptionCells& cells) {
  for (const TimeInterval& interval : intervals) {
    // A missing upper bound means no upper limit. An interval from a closed 0 without limit
    // constrains nothing, so untimed_net survives it; a closed 2 without limit clears untimed_net,
    // and an open 2 clears closed_intervals as well.
    if (!interval.upper) {
      cells.bounded_intervals = false;
      if (is_closed_zero(interval.lower)) continue;
      cells.untimed_net = false;
      if (is_open_or_infinite(interval.lower)) cells.closed_intervals = false;
    } else {
      cells.untimed_net = false;
      if (is_open_or_infinite(interval.lower) || is_open_or_infinite(*interval.upper))
        cells.closed_intervals = false;
    }
  }
}

void rewrite_mode(options::OptionCells& cells) {
  // This is a reference to the cell that the branches overwrite, so it must not be tested again
  // after an assignment; the else-if chain ensures that.
  const std::string& family = cells.mode_family;
  const bool untimed = cells.untimed_net;
  const bool closed = cells.closed_intervals;
  const bool priorities = cells.priority_net;
  if (family == "-P") return;
  if (family == "-D" || family == "-F") {
    if (untimed) {
      choose_reachability(cells);
      cells.multi_enabledness = false;
    }
  } else if (family == "-W") {
    if (untimed) {
      choose_reachability(cells);
      cells.multi_enabledness = false;
    } else if (!closed) {
      cells.mode_family = "-Ws";
    }
  } else if (family == "-U") {
    if (untimed) {
      choose_reachability(cells);
    } else {
      cells.depth_first = false;
    }
  } else if (family == "-?") {
    if (untimed) {
      // An untimed net settles the choice before priorities are looked at. Otherwise priorities
      // give "-Ss" whatever the intervals are, and without them closed intervals give "-W" and the
      // rest "-Ws", with "-W" as the flag in both cases.
      choose_reachability(cells);
    } else if (priorities) {
      cells.mode_flag = "-S";
      cells.mode_family = "-Ss";
    } else {
      cells.mode_flag = "-W";
      cells.mode_family = closed ? "-W" : "-Ws";
    }
  } else if (family == "-S") {
    if (untimed) {
      choose_reachability(cells);
    } else if (!closed || priorities) {
      cells.mode_family = "-Ss";
    }
  }
}

std::string_view observable_list_flag(std::int32_t v_variant) {
  switch (v_variant) {
    case 7: return "-Vl";
    case 8: return "-Vf";
    case 9: return "-Vo";
    default: return "-?";
  }
}

std::vector<std::uint32_t> parse_observable_list(std::string_view tlist, std::string_view flag,
                                                 std::span<const std::string> transition_names,
                                                 std::ostream& err) {
  std::vector<std::string> names;
  std::string_view rest = skip_list_blanks(tlist);
  // The whole list is read before the first lookup, so a malformed tail is reported even when an
  // earlier name is unknown. A blank list skips both loops and gives no indices.
  while (!rest.empty()) {
    auto read = read_name(rest);
    if (!read) {
      err << "bad " << flag << " arg, skipping " << rest << '\n';
      err.flush();
      throw Bye{};
    }
    names.push_back(std::move(read->name));
    rest = read->rest;
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(names.size());
  for (const std::string& name : names) {
    // The net holds its names in written form.
    const std::string written = quote_name(name);
    // The first match wins; an index that reaches the size means that no transition bears the
    // name.
    std::size_t index = 0;
    while (index < transition_names.size() && transition_names[index] != written) ++index;
    if (index == transition_names.size()) {
      err << "unknown observable transition: " << name << '\n';
      err.flush();
      throw Bye{};
    }
    indices.push_back(static_cast<std::uint32_t>(index));
  }
  return indices;
}

bool is_untimed_family(std::string_view family) { return options::family_traits(family).untimed; }

void resolve_mode(std::span<const TimeInterval> intervals, std::span<const std::string> transition_names,
                  options::OptionCells& cells, std::ostream& err) {
  scan_time_intervals(intervals, cells);
  if (cells.grid.numerator != 0) cells.use_polyhedra = true;
  rewrite_mode(cells);
  if (cells.mode_family == "-V")
    cells.observable_transitions = parse_observable_list(
        cells.transition_list, observable_list_flag(cells.v_variant), transition_names, err);
  // An untimed net with a data module passes here under "-W", because the rewriting to "-R" has
  // already cleared multi_enabledness.
  if (cells.data_module_net && cells.multi_enabledness) {
    err << "multi-enabledness not supported for tts's" << '\n';
    err.flush();
    throw Bye{};
  }
}

void adjust_for_dispatch(options::OptionCells& cells) {
  if (is_untimed_family(cells.mode_family)) {
    cells.untimed_net = true;
    // Must come before the test below: an untimed family with both class_inclusion and depth_first
    // set loses the first and so keeps the second.
    cells.class_inclusion = false;
  }
  if (cells.class_inclusion) cells.depth_first = false;
}

}  // namespace vesk::cli
