#include "explore/marking/coverability_path.hpp"

namespace vesk::marking {

namespace {

bool within(std::uint64_t a, std::uint64_t b) { return (a & ~b) == 0; }

constexpr std::uint32_t omega_word = static_cast<std::uint32_t>(omega_count);

}  // namespace

void CoverabilityPath::bound_successor(const MarkingLayout& layout, std::uint64_t tokens) {
  // An omega of the successor covers any count there: its total bounds nothing.
  most_tokens_ = tokens >= StoppingChain::omega_tokens ? ~std::uint64_t{0} : tokens;
  marked_ = StoppingChain::marked_fold(layout, successor_words_);
}

bool CoverabilityPath::strictly_covered(const MarkingGraph& graph, StoppingChain& chain, std::uint32_t k) const {
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  const std::uint32_t* a = chain.words_at(graph, k);
  const std::uint32_t* m = successor_words_;
  if (!layout.wide()) {
    std::uint32_t diff = 0;
    for (std::uint32_t i = 0; i < words; ++i) diff |= a[i] ^ m[i];
    return diff != 0 && covered_by_narrow(lane_tops(layout.lane_bits()), words, a, m);
  }
  // One count a word; omega is above every count, and equal to omega.
  bool greater = false;
  for (std::uint32_t i = 0; i < words; ++i) {
    const std::uint32_t x = a[i];
    const std::uint32_t y = m[i];
    if (x == y) continue;
    if (x == omega_word) return false;
    if (y != omega_word && x > y) return false;
    greater = true;
  }
  return greater;
}

bool CoverabilityPath::accelerate(MarkingGraph& graph, StoppingChain& chain, StateIndex s, std::uint32_t k,
                                  std::int32_t threshold) {
  const std::uint32_t places = graph.place_count();
  covered_counts_.resize(places);
  counts_.resize(places);
  graph.layout().decode(chain.words_at(graph, k), covered_counts_.data());
  graph.layout().decode(successor_words_, counts_.data());
  bool grew = false;
  for (std::uint32_t p = 0; p < places; ++p) {
    const std::int32_t y = counts_[p];
    if (y == 0 || y == omega_count) continue;
    const std::int32_t x = covered_counts_[p];
    if (x == omega_count || x >= y) continue;
    // The place grew. Under -Cm n only a covered count of at least n (and
    // never an empty place) turns it into omega.
    if (threshold == 0 || (x != 0 && x >= threshold)) {
      counts_[p] = omega_count;
      grew = true;
    }
  }
  if (!grew) return false;
  // Only 32-bit lanes hold omega.
  if (!graph.layout().wide()) {
    graph.widen(32);
    chain.hold(graph, s);
  }
  const MarkingLayout& layout = graph.layout();
  successor_.assign(layout.words(), 0);
  for (std::uint32_t p = 0; p < places; ++p) {
    if (counts_[p] != 0) layout.set(successor_.data(), p, counts_[p]);
  }
  successor_words_ = successor_.data();
  return true;
}

CoverabilityPath::Outcome CoverabilityPath::step(MarkingGraph& graph, MarkingStore& store, StoppingChain& chain,
                                                 StateIndex s, std::size_t i, const std::uint32_t* words,
                                                 const std::uint32_t* key, bool gathered, CoverabilityCells& cells) {
  Outcome out;
  successor_words_ = words;
  // The chain is held in the graph's present form: the store may have
  // begun compressing its markings, or widened them, since it was gathered.
  chain.hold(graph, s);
  gathered = gathered && chain.gathered(graph, s);
  // Most successors meet no candidate: their bound is only made for one.
  bool bound_made = false;
  const auto bound = [&] {
    if (bound_made) return;
    bound_successor(graph.layout(), out.changed || !gathered
                                        ? StoppingChain::summarise(graph.layout(), successor_words_).tokens
                                        : chain.successor_tokens(i));
    bound_made = true;
  };
  const auto admits = [&](std::uint64_t tokens, std::uint64_t marked) {
    return tokens < most_tokens_ && within(marked, marked_);
  };
  StateIndex equal = store.find_marking(words, key);
  std::uint32_t top = chain.size() - 1;
  for (;;) {
    // The walk ends at the equal state if it lies on the rest of the path
    // (the chain holds the states from the initial one up in ascending
    // numbers); no other state there can equal the successor.
    std::uint32_t end = 0;
    if (equal != no_state && equal <= chain.state_at(top)) {
      const std::uint32_t k = chain.position_of(equal);
      if (k != StoppingChain::none && k <= top) end = k + 1;
    }
    std::uint32_t at = StoppingChain::none;
    if (gathered && !out.changed) {
      // The candidates were gathered for the successors as fired.
      for (const std::uint32_t k : chain.candidates()) {
        if (k > top) continue;
        if (k < end) break;
        bound();
        if (admits(chain.tokens_at(k), chain.marked_at(k)) && strictly_covered(graph, chain, k)) {
          at = k;
          break;
        }
      }
    } else if (end <= top) {
      bound();
      at = chain.walk(top, end, admits, [&](std::uint32_t k) { return !strictly_covered(graph, chain, k); });
    }
    if (at == StoppingChain::none) {
      out.equal = equal;
      return out;
    }
    cells.bounded = false;
    if (accelerate(graph, chain, s, at, cells.threshold)) {
      out.changed = true;
      bound_made = false;
      equal = store.find_marking(successor_.data());
    }
    if (at == 0) {
      out.equal = equal;
      return out;
    }
    top = at - 1;
  }
}

}  // namespace vesk::marking
