#pragma once
// The arc tables of the analysed net: the input arcs of a transition merged
// per place, the output vector, pre, delta and the condition lists.
#include <cstdint>
#include <span>
#include <vector>

#include "net/conditions.hpp"
#include "net/marking.hpp"
#include "net/parsed_net.hpp"

namespace vesk {

// The weights of all input arcs from one place to one transition; 0: no such arc.
struct MergedInputArcs {
  std::int32_t stopwatch_inhibitor = 0;  // "!-"
  std::int32_t stopwatch = 0;            // "!"
  std::int32_t inhibitor = 0;            // "?-"
  std::int32_t test = 0;                 // "?"
  std::int32_t ordinary = 0;             // "*"
  friend bool operator==(const MergedInputArcs&, const MergedInputArcs&) = default;
};

struct PlaceInputArcs {
  std::int32_t place = 0;
  MergedInputArcs arcs;
};

// Combines two records of one place: inhibitor bounds take the smaller
// non-zero weight, stopwatch and test the larger, ordinary weights add up.
// A sum beyond the int32 range is refused (the caller reports it).
struct WeightOverflow {};
MergedInputArcs combine_input_arcs(const MergedInputArcs& a, const MergedInputArcs& b);

// The input arcs of a transition, one record per place in ascending place
// order. The places must be numbered (their status is their index).
std::vector<PlaceInputArcs> merge_input_arcs(std::span<const InputArc> arcs);

// The output vector of a transition: weights summed per place, ascending
// places, sums of 0 left out.
SparseMarking merge_output_arcs(std::span<const OutputArc> arcs);

// (place, summed ordinary weight) of the places with a positive sum.
SparseMarking pre_vector(std::span<const PlaceInputArcs> merged);

// Ordinary, test and inhibitor arcs; raises has_inhibitor for an inhibitor.
std::vector<InputCondition> build_input_conditions(std::span<const PlaceInputArcs> merged,
                                                   bool& has_inhibitor);

// Stopwatch and stopwatch-inhibitor arcs; raises has_stopwatch for each
// condition and has_inhibitor for a stopwatch inhibitor.
std::vector<StopwatchCondition> build_stopwatch_conditions(std::span<const PlaceInputArcs> merged,
                                                           bool& has_stopwatch, bool& has_inhibitor);

}  // namespace vesk
