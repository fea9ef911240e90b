#pragma once
// What each mode family is, in one table: every stage that behaves by the
// family asks its traits instead of comparing family names. Mode resolution
// is the only place that reads and rewrites the names themselves.
#include <cstdint>
#include <string_view>

namespace vesk::options {

// The construction that runs the family.
enum class FamilyRun : std::uint8_t {
  reachability,      // -R
  coverability,      // -C
  covering_steps,    // -V and its variants
  persistent_sets,   // -P
  state_classes,     // -W, -S, -U and their resolved forms
  essential_states,  // -D, -F
  unknown,           // not a resolved family
};

// What the family does with a net's data module.
enum class DataModuleUse : std::uint8_t {
  data_states,  // explores data states: a data-module instance of its construction
  forgotten,    // drops the module with a warning, as -dt would
  none,         // has no such construction: the run is refused
};

struct FamilyTraits {
  std::string_view name;
  FamilyRun run = FamilyRun::unknown;
  bool markings = false;                // states are markings, else classes
  bool definite_liveness = false;       // "live", not "possibly live"
  bool definite_reversibility = false;  // "reversible", not "possibly reversible"
  bool definite_boundedness = false;    // "bounded", not "possibly bounded"
  bool untimed = false;                 // its flags forget time
  bool discrete_time = false;           // the net is prepared for discrete time
  // An unbounded outcome still leaves a complete graph (omega markings):
  // the LTS stage writes it, and the liveness section says why it has none.
  bool complete_when_unbounded = false;
  // The graph is refined after its construction: its numbers come from a
  // numbering walk and its components from the refinement.
  bool refined = false;
  bool stopwatch_road = false;  // the stopwatch constructions serve it
  DataModuleUse data_module = DataModuleUse::none;
};

// The traits of a family name ("-R", "-Ws", ...); a name outside the table
// gets the traits of FamilyRun::unknown.
const FamilyTraits& family_traits(std::string_view family);

}  // namespace vesk::options
