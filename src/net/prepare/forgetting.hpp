#pragma once
// The last steps of the preparation: the data module of a .tts input (or
// -dt), the -sc name suffix, the dense-traces warning about priorities, and
// the forgetting of inhibitor (-inh) and stopwatch (-sw) arcs.
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/conditions.hpp"
#include "net/net.hpp"
#include "net/prepare/prepare.hpp"

namespace vesk {

struct ConditionTables {
  std::vector<std::vector<StopwatchCondition>> stopwatch_conditions;
  std::vector<std::vector<InputCondition>> input_conditions;
};

struct ForgettingResult {
  std::shared_ptr<const DataModuleBinding> data_module;
  std::string net_name;
  ConditionTables conditions;
};

// Conditions without an inhibitor bound stay; those with one keep their
// threshold without the bound, or are dropped when the threshold is 0.
std::vector<InputCondition> strip_inhibitor_conditions(std::span<const InputCondition> conditions);
std::vector<StopwatchCondition> strip_inhibitor_conditions(std::span<const StopwatchCondition> conditions);

ForgettingResult apply_forgetting_options(ConditionTables tables, std::string net_name,
                                          std::span<const std::string> transition_names,
                                          const PrepareOptions& options, NetFlags& flags, std::ostream& err);

}  // namespace vesk
