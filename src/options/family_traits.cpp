/*
 * Answers what a mode family does by looking its name up in a constant table. Callers get a
 * reference to static data, which stays valid for the whole run, and a name without a row gets a
 * fallback entry instead of an error.
 */
#include "options/family_traits.hpp"

#include <array>

namespace vesk::options {

namespace {

using enum FamilyRun;
using enum DataModuleUse;

// name, run, markings, definite liveness, reversibility, boundedness,
// untimed, discrete time, complete when unbounded, refined, stopwatch road,
// data module.
constexpr std::array<FamilyTraits, 11> families{{
    {"-R", reachability, true, true, true, true, true, false, false, false, true, data_states},
    {"-C", coverability, false, false, false, true, true, false, true, false, true, forgotten},
    {"-V", covering_steps, true, false, false, false, true, false, false, false, false, none},
    {"-P", persistent_sets, true, false, false, false, true, false, false, false, false, none},
    {"-D", essential_states, false, true, true, true, false, true, false, false, false, data_states},
    {"-F", essential_states, false, true, true, true, false, true, false, false, false, data_states},
    {"-U", state_classes, false, true, true, true, false, false, false, true, false, data_states},
    {"-W", state_classes, false, false, false, true, false, false, false, false, false, data_states},
    {"-Ws", state_classes, false, false, false, true, false, false, false, false, false, data_states},
    {"-S", state_classes, false, false, false, true, false, false, false, false, false, data_states},
    {"-Ss", state_classes, false, false, false, true, false, false, false, false, false, data_states},
}};

// All other fields keep their defaults: run is unknown, every flag is false and data_module is
// none.
constexpr FamilyTraits unknown_family{"-?"};

}  // namespace

const FamilyTraits& family_traits(std::string_view family) {
  for (const FamilyTraits& f : families) {
    // The whole name must match, so "-Ws" never stops at the "-W" row.
    if (f.name == family) return f;
  }
  // Callers recognise this case by run being FamilyRun::unknown.
  return unknown_family;
}

}  // namespace vesk::options
