#include "explore/marking/stopping_chain.hpp"

#include <algorithm>
#include <cstring>

#include "explore/marking/marking_store.hpp"

namespace vesk::marking {

namespace {

// The counts of one word of narrow lanes added up: adjacent lanes summed
// into lanes twice as wide, up to the whole word.
std::uint32_t lane_total(std::uint32_t v, std::uint32_t bits) {
  for (std::uint32_t b = bits; b < 32; b *= 2) {
    const std::uint32_t alternate = b == 1   ? 0x55555555u
                                    : b == 2 ? 0x33333333u
                                    : b == 4 ? 0x0f0f0f0fu
                                    : b == 8 ? 0x00ff00ffu
                                             : 0x0000ffffu;
    v = (v & alternate) + ((v >> b) & alternate);
  }
  return v;
}

// One-bit lanes: a popcount per pair of words. The baseline target has no
// popcount instruction (std::popcount is then a library call), so the
// instruction is used where the processor has it.
__attribute__((target("popcnt"))) std::uint64_t bits_set_by_instruction(const std::uint32_t* w,
                                                                        std::uint32_t words) {
  std::uint64_t sum = 0;
  std::uint32_t i = 0;
  for (; i + 2 <= words; i += 2) {
    std::uint64_t pair;
    std::memcpy(&pair, w + i, sizeof pair);
    sum += static_cast<std::uint64_t>(__builtin_popcountll(pair));
  }
  if (i < words) sum += static_cast<std::uint64_t>(__builtin_popcount(w[i]));
  return sum;
}

std::uint64_t bits_set_by_shifts(const std::uint32_t* w, std::uint32_t words) {
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < words; ++i) sum += lane_total(w[i], 1);
  return sum;
}

// One-bit lanes: every place marked in y is marked in bound.
bool bits_within(const std::uint32_t* y, const std::uint32_t* bound, std::uint32_t words) {
  for (std::uint32_t i = 0; i < words; ++i) {
    if ((y[i] & ~bound[i]) != 0) return false;
  }
  return true;
}

}  // namespace

std::uint64_t StoppingChain::token_total(const MarkingLayout& layout, const std::uint32_t* w) {
  const std::uint32_t bits = layout.lane_bits();
  if (bits == 1) {
    static const bool instruction = __builtin_cpu_supports("popcnt");
    return instruction ? bits_set_by_instruction(w, layout.words()) : bits_set_by_shifts(w, layout.words());
  }
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < layout.words(); ++i) sum += lane_total(w[i], bits);
  return sum;
}

const std::vector<std::int64_t>& StoppingChain::token_changes(const ExplorationNet& net) {
  if (token_changes_.size() == net.transition_count()) return token_changes_;
  token_changes_.assign(net.transition_count(), 0);
  for (std::uint32_t t = 0; t < net.transition_count(); ++t) {
    for (const MarkingCell& c : net.effect(t)) token_changes_[t] += c.count;
  }
  return token_changes_;
}

void StoppingChain::raised_places(const ExplorationNet& net, const MarkingLayout& layout) {
  raised_.clear();
  raised_begin_.assign(1, 0);
  for (std::uint32_t t = 0; t < net.transition_count(); ++t) {
    for (const MarkingCell& c : net.effect(t)) {
      if (c.count <= 0) continue;
      const auto p = static_cast<std::uint32_t>(c.place);
      const std::uint32_t bit = 1u << layout.shift_of(p);
      if (!raised_.empty() && raised_begin_.back() < raised_.size() && raised_.back().word == layout.word_of(p)) {
        raised_.back().bits |= bit;
      } else {
        raised_.push_back({layout.word_of(p), bit});
      }
    }
    raised_begin_.push_back(static_cast<std::uint32_t>(raised_.size()));
  }
}

// A successor differs from s only where its transition changes the
// marking, and holds more only where the transition adds tokens.
void StoppingChain::successors_bound(const MarkingGraph& graph, const ExplorationNet& net,
                                     const std::uint32_t* here, const Successors& successors) {
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  bound_.assign(here, here + words);
  if (layout.lane_bits() == 1) {
    // A place that a transition adds to holds one token in the successor.
    if (raised_begin_.empty()) raised_places(net, layout);
    for (std::size_t i = 0; i < successors.transitions.size(); ++i) {
      if (successors.overflow[i] != no_state) continue;
      const auto t = static_cast<std::uint32_t>(successors.transitions[i]);
      for (std::uint32_t j = raised_begin_[t]; j < raised_begin_[t + 1]; ++j) bound_[raised_[j].word] |= raised_[j].bits;
    }
    return;
  }
  for (std::size_t i = 0; i < successors.transitions.size(); ++i) {
    if (successors.overflow[i] != no_state) continue;
    const std::uint32_t* m = successors.words + i * words;
    for (const MarkingCell& c : net.effect(static_cast<std::uint32_t>(successors.transitions[i]))) {
      if (c.count <= 0) continue;
      const auto p = static_cast<std::uint32_t>(c.place);
      const std::int32_t v = layout.get(m, p);
      if (v > layout.get(bound_.data(), p)) layout.set(bound_.data(), p, v);
    }
  }
}

void StoppingChain::mark_witness_free(const MarkingGraph& graph, const ExplorationNet& net, StateIndex s,
                                      const Successors& successors, std::vector<std::uint8_t>& witness_free) {
  const std::size_t n = successors.transitions.size();
  if (!load(graph, s)) {
    witness_free.assign(n, 0);
    return;
  }
  witness_free.assign(n, 1);
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  const auto covers = [&](const std::uint32_t* y) {
    for (std::size_t i = 0; i < n; ++i) {
      if (witness_free[i] == 0 || successors.overflow[i] != no_state) continue;
      const std::uint32_t* m = successors.words + i * words;
      if (covered_by(layout, y, m) && covering_order(layout, y, m) != Order::equal) witness_free[i] = 0;
    }
  };
  work_ += fresh_.size() * words;
  if (layout.wide()) {
    for (std::size_t k = chain_.size(); k-- > 0;) covers(graph.marking_words(chain_[k].state));
    work_ += chain_.size() * words;
    return;
  }
  // A successor's token total is that of s changed by its transition; the
  // chain ends at s.
  const std::vector<std::int64_t>& changes = token_changes(net);
  const auto tokens_here = static_cast<std::int64_t>(chain_.back().tokens);
  std::uint64_t most_tokens = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (successors.overflow[i] != no_state) continue;
    const std::int64_t tokens = tokens_here + changes[static_cast<std::size_t>(successors.transitions[i])];
    most_tokens = std::max(most_tokens, static_cast<std::uint64_t>(std::max<std::int64_t>(tokens, 0)));
  }
  // Only states with fewer tokens than some successor are read, against a
  // bound on all the successors first.
  const std::uint32_t tops = lane_tops(layout.lane_bits());
  bool bounded = false;
  for (std::uint32_t k = static_cast<std::uint32_t>(chain_.size() - 1); k != none;) {
    const Link& c = chain_[k];
    if (c.tokens >= most_tokens) {
      k = c.fewer;
      continue;
    }
    --k;
    if (!bounded) {
      successors_bound(graph, net, graph.marking_words(s), successors);
      bounded = true;
    }
    const std::uint32_t* y = graph.marking_words(c.state);
    work_ += words;
    if (layout.lane_bits() == 1 ? bits_within(y, bound_.data(), words)
                                : covered_by_narrow(tops, words, y, bound_.data())) {
      covers(y);
    }
  }
}

// States taken one after the other mostly share all but the last few states
// of their chains, so the part already held is kept: only the new states are
// read from the graph. A parent is always older than its child, so numbers
// fall along a chain and the shared part is found by merging.
bool StoppingChain::load(const MarkingGraph& graph, StateIndex s) {
  const MarkingLayout& layout = graph.layout();
  if (lane_bits_ != layout.lane_bits()) {
    chain_.clear();
    lane_bits_ = layout.lane_bits();
  }
  fresh_.clear();
  std::size_t kept = chain_.size();
  for (StateIndex c = s; c != no_state; c = graph.link(c)) {
    while (kept > 0 && chain_[kept - 1].state > c) --kept;
    if (kept > 0 && chain_[kept - 1].state == c) break;
    if (fresh_.size() >= chain_limit) {
      chain_.clear();
      return false;
    }
    fresh_.push_back(c);
    if (graph.number(c) <= 0) {
      kept = 0;
      break;
    }
  }
  chain_.resize(kept);
  for (std::size_t j = fresh_.size(); j-- > 0;) {
    // Breadth-first, the states of one depth on successive chains are
    // successive states: the next one is loaded now, for the chains to come.
    const StateIndex next = fresh_[j] + 1;
    if (next < graph.slot_count()) {
      graph.prefetch_link(next);
      __builtin_prefetch(graph.marking_words(next));
    }
    Link c{fresh_[j], none, 0};
    if (!layout.wide()) c.tokens = token_total(layout, graph.marking_words(c.state));
    c.fewer = static_cast<std::uint32_t>(chain_.size()) - 1;
    while (c.fewer != none && chain_[c.fewer].tokens >= c.tokens) c.fewer = chain_[c.fewer].fewer;
    chain_.push_back(c);
  }
  return chain_.size() <= chain_limit;
}

}  // namespace vesk::marking
