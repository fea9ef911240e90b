#pragma once
// Which transitions a marking-based exploration fires from a marking. The
// marking is read from the exploration's dense work array (one count per
// place, refilled for every expanded state); results go into a caller's
// buffer in ascending transition order (a persistent-set cluster keeps its
// own order), so expanding a state allocates nothing once buffers have grown.
#include <cstdint>
#include <span>
#include <vector>

#include "explore/marking/exploration_net.hpp"

namespace vesk::marking {

enum class ExpansionForm : std::uint8_t { reachability, coverability, persistent_set };

// What ended an expansion early.
enum class ExpansionStatus : std::uint8_t {
  ok,
  multienabledness_overflow,  // `transition`: the highest transition above -m
  too_few_enabled,            // fewer enabled transitions than -en
};

struct ExpansionOutcome {
  ExpansionStatus status = ExpansionStatus::ok;
  std::uint32_t transition = 0;
};

struct ExpansionRule {
  ExpansionForm form = ExpansionForm::reachability;
  std::int32_t multienabledness_limit = 0;  // -m; 0 or less: none
  std::int32_t enabled_lower_bound = 0;     // -en; 0 or less: none
  bool priorities = false;                  // priorities in force
  bool disabling_blocks = false;            // "IPTPN" set: the "-o " relation withholds too
  // persistent_set: entry t lists the members of t's cluster.
  std::vector<std::vector<std::uint32_t>> clusters;
};

// The transitions enabled in `dense`, subject to -m and -en.
ExpansionOutcome enabled_transitions(const ExplorationNet& net, const ExpansionRule& rule,
                                     std::span<const std::int32_t> dense, std::vector<std::int32_t>& out);

// Whether every stopwatch condition of t holds in `dense`.
bool stopwatch_conditions_hold(const ExplorationNet& net, std::span<const std::int32_t> dense,
                               std::uint32_t t);

// The data word of a data state, whose transitions the module's guards
// filter; a plain state has none.
struct StateData {
  const DataModuleBinding* module = nullptr;
  DataWord word = 0;
};

// The transitions the marking enables whose guards admit the word, in
// order; each guard is asked once. The -m and -en tests came before.
void keep_admitted(const StateData& data, std::vector<std::int32_t>& list);

// The rule's transitions for the marking in `dense` (for coverability, -1
// stands for omega). `scratch` is the caller's reusable buffer. A data
// state's guards filter the enabled transitions before priorities and
// persistent sets are chosen.
ExpansionOutcome expand_marking(const ExplorationNet& net, const ExpansionRule& rule,
                                std::span<const std::int32_t> dense, std::vector<std::int32_t>& out,
                                std::vector<std::int32_t>& scratch, const StateData& data = {});

}  // namespace vesk::marking
