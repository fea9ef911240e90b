#pragma once
// The labelled transition system formats, in one table: each format's name
// (the flag without its dash, and the output kind's name), the extension of
// an output file that selects it, the defaults its output gives to the state
// and wait encodings, and the prologue rule by which the exploration's ending
// decides whether its graph may be written.
#include <array>
#include <cstdint>
#include <string_view>

#include "options/option_cells.hpp"

namespace vesk {

// Per-output defaults of the state and wait encodings (-sp, -wp).
struct EncodingDefaults {
  std::int32_t state_encoding;
  std::int32_t wait_encoding;
};

}  // namespace vesk

namespace vesk::options {

enum class LtsPrologueRule : std::uint8_t {
  // Only a complete graph: a completed exploration, or a coverability graph
  // that found an unbounded place.
  complete_graph,
  // Also the partial graph that a -c or -t limit left.
  partial_graph,
};

struct LtsFormat {
  OutputKind kind;
  std::string_view name;
  std::string_view extension;
  EncodingDefaults defaults;
  LtsPrologueRule prologue;
};

inline constexpr std::array<LtsFormat, 4> lts_formats{{
    {OutputKind::aut, "aut", "aut", {0, 0}, LtsPrologueRule::complete_graph},
    {OutputKind::mec, "mec", "mec", {1, 0}, LtsPrologueRule::complete_graph},
    {OutputKind::bcg, "bcg", "bcg", {0, 0}, LtsPrologueRule::complete_graph},
    {OutputKind::ktz, "ktz", "ktz", {1, 1}, LtsPrologueRule::partial_graph},
}};

// The row of an LTS format; nullptr for the text kinds and "alt".
constexpr const LtsFormat* lts_format(OutputKind kind) {
  for (const LtsFormat& f : lts_formats) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

}  // namespace vesk::options
