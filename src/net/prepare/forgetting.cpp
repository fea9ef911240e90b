/*
 * Applies the options that drop features from an otherwise finished net, and settles its data
 * module and final name. Each forgetting step that finds its feature flagged writes a warning,
 * extends the mode description and clears the flag, so the flags describe the net that is
 * returned. The condition tables are taken by value, filtered in place and moved into the result.
 */
#include "net/prepare/forgetting.hpp"

#include <ostream>

namespace vesk {

namespace {

void write_line(std::ostream& err, std::string_view text) {
  err << text << '\n';
  err.flush();
}

std::shared_ptr<const DataModuleBinding> data_step(const PrepareOptions& options,
                                                   std::span<const std::string> transition_names,
                                                   NetFlags& flags, std::ostream& err) {
  // Forgetting data matters only for a .tts input; for other inputs the option gives neither a
  // warning nor a mode suffix.
  if (!flags.tts_input) return nullptr;
  if (options.forget_data) {
    write_line(err, "WARNING: data processing forgotten");
    flags.tts_input = false;
    flags.mode_description += " -dt";
    return nullptr;
  }
  // Without a loader the result is null as well, but tts_input stays set, unlike in the forgotten
  // case above.
  if (!options.load_data_module) return nullptr;
  return options.load_data_module(options.input_file_name, transition_names);
}

}  // namespace

std::vector<InputCondition> strip_inhibitor_conditions(std::span<const InputCondition> conditions) {
  std::vector<InputCondition> kept;
  for (InputCondition c : conditions) {
    if (c.inhibitor != 0) {
      // With a threshold of 0 the bound was all the condition tested, so nothing is left to keep.
      // Need 2 with inhibitor 5 becomes need 2 with inhibitor 0; need 0 with inhibitor 5
      // disappears.
      if (c.need == 0) continue;
      c.inhibitor = 0;
    }
    kept.push_back(c);
  }
  return kept;
}

std::vector<StopwatchCondition> strip_inhibitor_conditions(std::span<const StopwatchCondition> conditions) {
  std::vector<StopwatchCondition> kept;
  for (StopwatchCondition c : conditions) {
    if (c.stopwatch_inhibitor != 0) {
      if (c.stopwatch == 0) continue;
      c.stopwatch_inhibitor = 0;
    }
    kept.push_back(c);
  }
  return kept;
}

ForgettingResult apply_forgetting_options(ConditionTables tables, std::string net_name,
                                          std::span<const std::string> transition_names,
                                          const PrepareOptions& options, NetFlags& flags, std::ostream& err) {
  ForgettingResult result;
  result.data_module = data_step(options, transition_names, flags, err);

  // A scale of 10 turns the name n into n_10; 0 leaves it alone.
  if (options.scale != 0) net_name += "_" + std::to_string(options.scale);
  result.net_name = std::move(net_name);

  if (options.discrete_time && flags.has_relations) {
    write_line(err, "WARNING: dense traces not preserved, some priorities");
  }

  if (options.forget_inhibitors) {
    if (flags.has_inhibitor) {
      write_line(err, "WARNING: inhibitor arcs forgotten");
      flags.mode_description += " -inh";
      flags.has_inhibitor = false;
    }
    // Stripping does not depend on the flag, which only decides about the warning and the mode
    // text. Lists without inhibitors come out unchanged.
    for (auto& list : tables.input_conditions) list = strip_inhibitor_conditions(list);
    for (auto& list : tables.stopwatch_conditions) list = strip_inhibitor_conditions(list);
  }

  if (options.forget_stopwatches) {
    if (flags.has_stopwatch) {
      write_line(err, "WARNING: stopwatch arcs forgotten");
      flags.mode_description += " -sw";
      flags.has_stopwatch = false;
    }
    // Only the inner lists are emptied. The outer vector keeps its length, so indexing it by
    // transition still works.
    for (auto& list : tables.stopwatch_conditions) list.clear();
  }

  result.conditions = std::move(tables);
  return result;
}

}  // namespace vesk
