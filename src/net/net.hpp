#pragma once
// The analysed net as every construction, report and writer receives it.
// Transitions are numbered 0..n-1 and places 0..m-1 in ascending byte order
// of their names. Names and labels are held in quoted form (names.hpp).
// The record is built once by the preparation stage and not changed after.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/data_module_binding.hpp"
#include "net/conditions.hpp"
#include "net/marking.hpp"
#include "net/name_dictionary.hpp"
#include "net/time_bound.hpp"

namespace vesk {

// Row t of a relation between transitions: byte u is 1 when t holds an entry
// naming u. A relation either has n rows of n bytes, or (no relation entries
// at all in the net, or relations forgotten) n rows of length 0.
using RelationRow = std::vector<std::uint8_t>;
using TransitionRelation = std::vector<RelationRow>;

struct Net {
  TransitionRelation enabling_relation;                  // "-* " entries
  TransitionRelation disabling_relation;                 // "-o " entries
  TransitionRelation priority_relation;                  // "> " entries, transitively closed;
                                                         // row t: the transitions with priority over t
  LabelTable transition_labels;                          // merged under -lt
  LabelTable place_labels;                               // merged under -ls
  std::shared_ptr<const DataModuleBinding> data_module;  // null: none
  SparseMarking initial_marking;
  std::vector<SparseMarking> delta;  // per transition: post - pre
  std::vector<SparseMarking> pre;    // per transition: summed ordinary input weights
  std::vector<std::vector<StopwatchCondition>> stopwatch_conditions;  // per transition
  std::vector<std::vector<InputCondition>> input_conditions;          // per transition
  std::vector<TimeInterval> intervals;                                // per transition
  std::vector<std::string> transition_names;                          // quoted
  std::vector<std::string> place_names;                               // quoted
  std::string net_name;                                               // quoted; "noname" for an unnamed net

  std::size_t transition_count() const { return transition_names.size(); }
  std::size_t place_count() const { return place_names.size(); }
};

}  // namespace vesk
