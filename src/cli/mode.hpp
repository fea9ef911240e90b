#pragma once
// Fitting the mode that the command line chose to the net that was read, and
// the last adjustments of the settings before the analysis starts.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/time_bound.hpp"
#include "options/option_cells.hpp"

namespace vesk::cli {

// Clears `untimed_net`, `bounded_intervals` and `closed_intervals` for the
// intervals that speak against them; never sets them.
void scan_time_intervals(std::span<const TimeInterval> intervals, options::OptionCells& cells);

// Rewrites `mode_family` (and where it chooses the mode, `mode_flag`) from
// the net features; also clears `multi_enabledness` or `depth_first` where
// the rewritten mode needs it.
void rewrite_mode(options::OptionCells& cells);

// The flag named in the messages about the transition list of a "-V" variant.
std::string_view observable_list_flag(std::int32_t v_variant);

// The transition indices named by `tlist`, in order, repeats kept; the
// transition names are in written (quoted) form. A list
// that is not a sequence of names, or a name that no transition bears, is
// written to `err` (flushed) and raises Bye.
std::vector<std::uint32_t> parse_observable_list(std::string_view tlist, std::string_view flag,
                                                 std::span<const std::string> transition_names,
                                                 std::ostream& err);

// The families whose flags forget time (their traits say so).
bool is_untimed_family(std::string_view family);

// The scan, the grid, the rewriting, the observable list of "-V" and the
// refusal of multi-enabledness on a net with a data module (Bye after the
// message). Not called under "-p".
void resolve_mode(std::span<const TimeInterval> intervals, std::span<const std::string> transition_names,
                  options::OptionCells& cells, std::ostream& err);

// The settings that the dispatch fixes for the resolved mode: an untimed
// family runs untimed and without class inclusion; class inclusion always
// explores breadth-first.
void adjust_for_dispatch(options::OptionCells& cells);

}  // namespace vesk::cli
