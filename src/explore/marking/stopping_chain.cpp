#include "explore/marking/stopping_chain.hpp"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// One-bit lanes: the marked places counted and folded onto 64 bits (the
// words of a pair on its two halves), eight words at a time with a lookup
// of each half-byte's count where the processor has the vector instructions
// for it, else a popcount per pair of words. The baseline target has
// neither (std::popcount is then a library call).
__attribute__((target("avx2"))) StoppingChain::Summary summarise_bits_by_vector(const std::uint32_t* w,
                                                                               std::uint32_t words) {
  const __m256i counts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                          0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i marked = _mm256_setzero_si256();
  __m256i tokens = _mm256_setzero_si256();
  for (std::uint32_t i = 0; i < words; i += 8) {
    // The last words through a mask, the lanes past the end read as 0.
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(words - i)), lanes);
    const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(w + i), live);
    marked = _mm256_or_si256(marked, v);
    const __m256i low = _mm256_shuffle_epi8(counts, _mm256_and_si256(v, nibble));
    const __m256i high = _mm256_shuffle_epi8(counts, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    tokens = _mm256_add_epi64(tokens, _mm256_sad_epu8(_mm256_add_epi8(low, high), _mm256_setzero_si256()));
  }
  alignas(32) std::uint64_t m[4];
  alignas(32) std::uint64_t t[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(m), marked);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t), tokens);
  return {t[0] + t[1] + t[2] + t[3], m[0] | m[1] | m[2] | m[3]};
}

// One-bit lanes: the marked places alone, folded as above.
__attribute__((target("avx2"))) std::uint64_t fold_bits_by_vector(const std::uint32_t* w, std::uint32_t words) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i marked = _mm256_setzero_si256();
  for (std::uint32_t i = 0; i < words; i += 8) {
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(words - i)), lanes);
    marked = _mm256_or_si256(marked, _mm256_maskload_epi32(reinterpret_cast<const int*>(w + i), live));
  }
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(marked), _mm256_extracti128_si256(marked, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(half, _mm_unpackhi_epi64(half, half))));
}

__attribute__((target("popcnt"))) StoppingChain::Summary summarise_bits_by_instruction(const std::uint32_t* w,
                                                                                      std::uint32_t words) {
  StoppingChain::Summary s;
  std::uint32_t i = 0;
  for (; i + 2 <= words; i += 2) {
    std::uint64_t pair;
    std::memcpy(&pair, w + i, sizeof pair);
    s.tokens += static_cast<std::uint64_t>(__builtin_popcountll(pair));
    s.marked |= pair;
  }
  if (i < words) {
    s.tokens += static_cast<std::uint64_t>(__builtin_popcount(w[i]));
    s.marked |= w[i];
  }
  return s;
}
#endif

// Per lane, its lowest bit set when the lane holds a count.
std::uint32_t marked_lanes(std::uint32_t v, std::uint32_t bits) {
  for (std::uint32_t b = 1; b < bits; b *= 2) v |= v >> b;
  const std::uint32_t lowest = bits == 1   ? 0xffffffffu
                               : bits == 2 ? 0x55555555u
                               : bits == 4 ? 0x11111111u
                               : bits == 8 ? 0x01010101u
                                           : 0x00010001u;
  return v & lowest;
}

// Every bit of a set in b.
bool within(std::uint64_t a, std::uint64_t b) { return (a & ~b) == 0; }

// One-bit lanes: every place marked in y is marked in bound.
bool bits_within(const std::uint32_t* y, const std::uint32_t* bound, std::uint32_t words) {
  for (std::uint32_t i = 0; i < words; ++i) {
    if ((y[i] & ~bound[i]) != 0) return false;
  }
  return true;
}

}  // namespace

StoppingChain::Summary StoppingChain::summarise(const MarkingLayout& layout, const std::uint32_t* w) {
  const std::uint32_t bits = layout.lane_bits();
  if (layout.wide()) {
    Summary s;
    bool omega = false;
    for (std::uint32_t i = 0; i < layout.words(); ++i) {
      const std::uint32_t v = w[i];
      if (v == 0) continue;
      s.marked |= std::uint64_t{1} << (i % 64);
      if (v == static_cast<std::uint32_t>(omega_count)) {
        omega = true;
      } else {
        s.tokens += v;
      }
    }
    if (omega) s.tokens |= omega_tokens;
    return s;
  }
#if defined(__x86_64__)
  static const bool vector = __builtin_cpu_supports("avx2");
  static const bool instruction = __builtin_cpu_supports("popcnt");
  if (bits == 1 && vector) return summarise_bits_by_vector(w, layout.words());
  if (bits == 1 && instruction) return summarise_bits_by_instruction(w, layout.words());
#endif
  Summary s;
  for (std::uint32_t i = 0; i < layout.words(); ++i) {
    s.tokens += lane_total(w[i], bits);
    s.marked |= std::uint64_t{marked_lanes(w[i], bits)} << (i % 2 * 32);
  }
  return s;
}

std::uint64_t StoppingChain::marked_fold(const MarkingLayout& layout, const std::uint32_t* w) {
  const std::uint32_t bits = layout.lane_bits();
  const std::uint32_t words = layout.words();
  std::uint64_t marked = 0;
  if (layout.wide()) {
    for (std::uint32_t i = 0; i < words; ++i) {
      if (w[i] != 0) marked |= std::uint64_t{1} << (i % 64);
    }
    return marked;
  }
#if defined(__x86_64__)
  static const bool vector = __builtin_cpu_supports("avx2");
  if (bits == 1 && vector) return fold_bits_by_vector(w, words);
#endif
  if (bits == 1) {
    std::uint32_t i = 0;
    for (; i + 2 <= words; i += 2) {
      std::uint64_t pair;
      std::memcpy(&pair, w + i, sizeof pair);
      marked |= pair;
    }
    if (i < words) marked |= w[i];
    return marked;
  }
  for (std::uint32_t i = 0; i < words; ++i) marked |= std::uint64_t{marked_lanes(w[i], bits)} << (i % 2 * 32);
  return marked;
}

void StoppingChain::transition_tables(const ExplorationNet& net, const MarkingLayout& layout) {
  changes_.assign(net.transition_count(), Change{});
  for (std::uint32_t t = 0; t < net.transition_count(); ++t) {
    for (const MarkingCell& c : net.effect(t)) {
      changes_[t].tokens += c.count;
      const auto p = static_cast<std::uint32_t>(c.place);
      if (c.count > 0) changes_[t].raised |= std::uint64_t{1} << fold_bit(layout, p);
    }
  }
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
  // A handful of successors: set one by one, cheaper than a fill's call.
  witness_free.resize(n);
  if (!gather(graph, net, s, successors, chain_limit)) {
    for (std::size_t i = 0; i < n; ++i) witness_free[i] = 0;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) witness_free[i] = 1;
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  for (const std::uint32_t k : candidates_) {
    const std::uint32_t* y = chain_words(graph, k);
    if (layout.wide()) work_ += words;
    for (std::size_t i = 0; i < n; ++i) {
      if (witness_free[i] == 0 || successors.overflow[i] != no_state) continue;
      const std::uint32_t* m = successors.words + i * words;
      if (covered_by(layout, y, m) && covering_order(layout, y, m) != Order::equal) witness_free[i] = 0;
    }
  }
}

bool StoppingChain::gather(const MarkingGraph& graph, const ExplorationNet& net, StateIndex s,
                           const Successors& successors, std::size_t limit) {
  const std::size_t n = successors.transitions.size();
  walked_ = no_state;
  candidates_.clear();
  if (!load(graph, s, successors.here, limit)) return false;
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  work_ += loaded_ * words;
  // A successor's token total is that of s changed by its transition; the
  // chain ends at s. Where s holds an omega its successors hold it too, and
  // their totals bound nothing.
  if (changes_.size() != net.transition_count()) transition_tables(net, layout);
  const std::uint64_t tokens_here = chain_.back().summary.tokens;
  const bool omega_here = tokens_here >= omega_tokens;
  // The places marked in the successors' bound are those of s and those
  // that their transitions add tokens to.
  std::uint64_t most_tokens = 0;
  std::uint64_t bound_marked = chain_.back().summary.marked;
  successor_tokens_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Change& change = changes_[static_cast<std::size_t>(successors.transitions[i])];
    const std::uint64_t tokens =
        omega_here ? ~std::uint64_t{0}
                   : static_cast<std::uint64_t>(std::max<std::int64_t>(static_cast<std::int64_t>(tokens_here) + change.tokens, 0));
    successor_tokens_[i] = tokens;
    if (successors.overflow[i] != no_state) continue;
    most_tokens = std::max(most_tokens, tokens);
    bound_marked |= change.raised;
  }
  walked_ = s;
  // Only states with fewer tokens than some successor, and no marked place
  // outside the successors' bound, are read, narrow ones against the
  // lane-wise bound first.
  std::uint32_t tops = 0;
  bool bounded = false;
  walk(
      size() - 1, 0,
      [&](std::uint64_t tokens, std::uint64_t marked) { return tokens < most_tokens && within(marked, bound_marked); },
      [&](std::uint32_t k) {
        if (!layout.wide()) {
          if (!bounded) {
            successors_bound(graph, net, chain_words(graph, size() - 1), successors);  // s
            tops = lane_tops(layout.lane_bits());
            bounded = true;
          }
          const std::uint32_t* y = chain_words(graph, k);
          work_ += words;
          if (!(layout.lane_bits() == 1 ? bits_within(y, bound_.data(), words)
                                        : covered_by_narrow(tops, words, y, bound_.data()))) {
            return true;
          }
        }
        candidates_.push_back(k);
        return true;
      });
  return true;
}

std::uint32_t StoppingChain::position_of(StateIndex state) const {
  const auto at = std::lower_bound(chain_.begin(), chain_.end(), state,
                                   [](const Link& c, StateIndex x) { return c.state < x; });
  return at != chain_.end() && at->state == state ? static_cast<std::uint32_t>(at - chain_.begin()) : none;
}

void StoppingChain::stored(const MarkingGraph& graph, StateIndex s, std::size_t i, StateIndex state,
                           const std::uint32_t* words) {
  const MarkingLayout& layout = graph.layout();
  if (s != walked_ || i >= successor_tokens_.size() || lane_bits_ != layout.lane_bits() || !keeps_summaries(graph)) {
    return;
  }
  remember(state, Summary{successor_tokens_[i], marked_fold(layout, words)});
}

void StoppingChain::remember_on_new_page(StateIndex s, const Summary& summary) {
  if (summary.tokens >= 0xffffffffu) return;  // decoded each time instead
  const std::size_t page = s >> known_page_bits;
  if (page >= known_.size()) known_.resize(page + 1);
  if (!known_[page]) known_[page] = std::make_unique<Known[]>(std::size_t{1} << known_page_bits);
  known_[page][s & ((1u << known_page_bits) - 1)] =
      Known{static_cast<std::uint32_t>(summary.tokens + 1), {static_cast<std::uint32_t>(summary.marked),
                                                              static_cast<std::uint32_t>(summary.marked >> 32)}};
}

// States taken one after the other mostly share all but the last few states
// of their chains, so the part already held is kept: only the new states are
// read from the graph.
bool StoppingChain::load(const MarkingGraph& graph, StateIndex s, const std::uint32_t* here, std::size_t limit) {
  const MarkingLayout& layout = graph.layout();
  const std::uint32_t words = layout.words();
  const bool decode = !graph.codec().identity();
  if (lane_bits_ != layout.lane_bits()) {
    chain_.clear();
    dense_.clear();
    known_.clear();
    changes_.clear();
    // The candidates were found in the old layout.
    walked_ = no_state;
    candidates_.clear();
    lane_bits_ = layout.lane_bits();
    decoded_ = decode;
  } else if (decoded_ != decode) {
    // The summaries hold whatever the markings' form: only the decoded
    // words are dropped, and the chain's summaries kept by state (the
    // summaries of plain markings are kept by state only when compression
    // is ahead).
    if (!decode) known_.clear();
    for (Link& c : chain_) {
      c.decoded = false;
      if (decode) remember(c.state, c.summary);
    }
    decoded_ = decode;
  }
  if (s >= deeper_from_) {
    ++depth_;
    deeper_from_ = graph.slot_count();
  }
  // The chain held is that of a state before s, so it holds the states of
  // s's chain up to where they meet, each at its depth: the states of s's
  // chain are put at their depths until one is found there. Were the depth
  // of s taken wrongly, none would be, and the chain is read whole.
  std::size_t kept = 0;
  std::size_t size = std::size_t{depth_} + 1;
  bool placed = false;
  if (size <= limit) {
    const std::size_t held = chain_.size();
    if (held < size) chain_.resize(size);
    StateIndex c = s;
    for (std::size_t depth = depth_;; --depth) {
      if (depth < held && chain_[depth].state == c) {
        kept = depth + 1;
        placed = true;
        break;
      }
      chain_[depth].state = c;
      if (graph.number(c) <= 0 || depth == 0) {
        placed = depth == 0 && graph.number(c) <= 0;
        break;
      }
      c = graph.link(c);
    }
  }
  if (!placed) {
    fresh_.clear();
    for (StateIndex c = s; c != no_state; c = graph.link(c)) {
      if (fresh_.size() >= limit) {
        chain_.clear();
        dense_.clear();
        return false;
      }
      fresh_.push_back(c);
      if (graph.number(c) <= 0) break;
    }
    depth_ = static_cast<std::uint32_t>(fresh_.size() - 1);
    size = fresh_.size();
    chain_.resize(size);
    for (std::size_t k = 0; k < size; ++k) chain_[k].state = fresh_[size - 1 - k];
    kept = 0;
  }
  chain_.resize(size);
  loaded_ = size - kept;
  // dense_ only grows: the slots past the chain are written before read.
  if (decode && dense_.size() < size * words) dense_.resize(size * words);
  const StateIndex slots = graph.slot_count();
  // Plain markings are summarised from their slots, cheaply, but once
  // compressed they would have to be decoded.
  const bool ahead = !decode && graph.compression_ahead();
  for (std::size_t k = kept; k < size; ++k) {
    Link& c = chain_[k];
    c.decoded = false;
    // Breadth-first, the states of one depth on successive chains are
    // states that follow one another: the next few are loaded now, links
    // and whole markings (or the summaries kept of them), for the chains to
    // come (a state has about one child on many nets, so that most of them
    // are states of a chain).
    // The states before the last were loaded for the chains before.
    if (c.state + prefetched < slots) {
      const StateIndex next = c.state + prefetched;
      graph.prefetch_link(next);
      if (decode) {
        // Here, not in a function of its own: the compiler drops a call
        // whose only effect is a prefetch under a condition.
        const std::size_t page = next >> known_page_bits;
        if (page < known_.size() && known_[page]) {
          __builtin_prefetch(known_[page].get() + (next & ((1u << known_page_bits) - 1)));
        }
      } else {
        const char* at = reinterpret_cast<const char*>(graph.key(next));
        for (std::uint32_t byte = 0; byte < graph.codec().key_words() * 4; byte += 64) __builtin_prefetch(at + byte);
      }
    }
    if (!decode) {
      c.summary = summarise(layout, graph.key(c.state));
      if (ahead) remember(c.state, c.summary);
    } else if (!recall(c.state, c.summary)) {
      // A state may be older than the kept summaries, or not stored from a
      // walked state's successors. The walks seldom read a chain state's
      // marking, so s's dense words are not copied: s is decoded if ever
      // read.
      const std::uint32_t* w = c.state == s ? here : nullptr;
      if (w == nullptr) {
        std::uint32_t* dense = dense_.data() + k * words;
        graph.marking_words(c.state, dense);
        c.decoded = true;
        w = dense;
      }
      c.summary = summarise(layout, w);
      remember(c.state, c.summary);
    }
    c.fewest = c.summary.tokens;
    c.common = c.summary.marked;
    const auto at = static_cast<std::uint32_t>(k);
    for (std::uint32_t j = at; j > at + 1 - stretch(at); j -= stretch(j - 1)) {
      const Link& below = chain_[j - 1];
      c.fewest = std::min(c.fewest, below.fewest);
      c.common &= below.common;
    }
  }
  return true;
}

}  // namespace vesk::marking
