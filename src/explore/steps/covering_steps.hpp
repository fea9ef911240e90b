#pragma once
// The steps of one state of a covering step graph: which sets of enabled
// transitions are fired together, by the rule of the -V variant in force.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "explore/persistent/transition_components.hpp"

namespace vesk::steps {

using persistent::TransitionComponents;

// The step rules, numbered as the command line numbers the -V variants
// (-V 0, -Qp 2, -Q/-Qh 3, -Qc 4, -Qz 5, -Qb 6, -Vl 7, -Vf 8, -Vo 9, -Vq 10).
enum class StepRule : int32_t {
  V = 0,
  Qp = 2,
  Q = 3,
  Qc = 4,
  Qz = 5,
  Qb = 6,
  Vl = 7,
  Vf = 8,
  Vo = 9,
  Vq = 10,
};

// The rule of a variant number; none for a number no flag sets.
std::optional<StepRule> step_rule_of(int32_t variant);

// A list of steps, flattened: step i is items[offsets[i] .. offsets[i+1]).
// Reused between states so that expanding a state allocates nothing once the
// buffers have grown.
class StepList {
 public:
  StepList() { offsets_.push_back(0); }
  void clear() {
    items_.clear();
    offsets_.assign(1, 0);
  }
  size_t size() const { return offsets_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::span<const uint32_t> operator[](size_t i) const {
    return {items_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]};
  }
  void push_back(std::span<const uint32_t> step) {
    items_.insert(items_.end(), step.begin(), step.end());
    offsets_.push_back(static_cast<uint32_t>(items_.size()));
  }
  void push_single(uint32_t t) {
    items_.push_back(t);
    offsets_.push_back(static_cast<uint32_t>(items_.size()));
  }
  std::vector<std::vector<uint32_t>> to_vectors() const;

 private:
  std::vector<uint32_t> items_;
  std::vector<uint32_t> offsets_;
};

// Scratch space of the step computation, sized for one net.
struct CoveringStepScratch {
  explicit CoveringStepScratch(uint32_t transition_count) : grouped_stamp(transition_count, 0) {}

  std::vector<uint32_t> grouped_stamp;
  uint32_t stamp = 0;
  std::vector<std::span<const uint32_t>> complete;  // complete clusters, discovery order
  std::vector<uint32_t> solo;                       // solo members, group after group
  std::vector<uint32_t> solo_offsets;
  std::vector<uint32_t> work;
  std::vector<std::span<const uint32_t>> clusters;
  std::vector<uint32_t> p, s, rev_s, u, f, hidden;
  std::vector<std::span<const uint32_t>> o, rev_o, reduced;
  StepList product_a, product_b;
};

// Fills `steps` with the steps of a state whose enabled transitions are
// `enabled` (ascending). `observable` has one byte per transition, non-zero
// for the transitions named by -Vl, -Vf or -Vo. A rule that would produce an
// empty step (-Vo on a state whose single-transition clusters are all
// observable) leaves that step out: firing nothing is no move.
void compute_covering_steps(std::span<const uint8_t> observable, const TransitionComponents& components,
                            std::span<const uint32_t> enabled, StepRule rule, CoveringStepScratch& scratch,
                            StepList& steps);

}  // namespace vesk::steps
