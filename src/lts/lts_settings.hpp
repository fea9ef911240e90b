#pragma once
// What the output step and the LTS writers read of the run, taken from the
// option cells once.
#include <cstdint>
#include <string>

#include "options/option_cells.hpp"
#include "report/property_encodings.hpp"

namespace vesk::lts {

struct LtsSettings {
  options::OutputKind output_kind = options::OutputKind::verbose;
  // The family's graph is complete even when unbounded (omega markings), so
  // an unbounded outcome may still be written.
  bool complete_when_unbounded = false;
  std::string output_file_name;  // "" for the standard output
  // The property encodings as the run's output resolved them.
  PropertyEncodingOptions encodings;

  // What the formats read of the mode family.
  bool coverability = false;    // -C: state properties count from one
  bool marking_mode = false;    // -R, -P, -V, -C
  bool covering_steps = false;  // -V and its forms: edges carry steps
  bool essential_f = false;     // -F, -F1
  bool bounded_net = false;     // no transition's interval lacks a finite upper bound
  bool liveness = true;         // cleared by -g
  bool depth_first = false;     // the writers walk the graph as it was explored
  // The .ktz record encoding: -kf when given, else 1 under -df, else 2.
  std::int32_t record_encoding = 2;
};

LtsSettings lts_settings(const options::OptionCells& options);

}  // namespace vesk::lts
