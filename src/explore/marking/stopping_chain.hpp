#pragma once
// The breadth-first stopping test ahead of the store: the store's descent
// can only find a witness among the states on the chain of parents of the
// state being expanded, so a successor that strictly covers none of them
// needs no descent. The chain is shared by all the successors of a state
// and mostly by the next state's too, so it is held from one state to the
// next with a summary of each of its markings, and most chain states are
// ruled out for all successors at once by a summary compared with a bound
// on the successors, before any marking is read.
//
// The coverability step walks the same chain (coverability_path.hpp): the
// states its successors may strictly cover are found the same way.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "explore/marking/exploration_net.hpp"
#include "explore/marking/marking_graph.hpp"

namespace vesk::marking {

class StoppingChain {
 public:
  // The successors of one state: their transitions, their markings (one
  // after the other, in the graph's layout) and, per successor, the place
  // above the -b bound (no_state when it is within it).
  struct Successors {
    std::span<const std::int32_t> transitions;
    const std::uint32_t* words;
    std::span<const std::uint32_t> overflow;
    // The dense words of the state expanded, when the caller holds them
    // decoded already (else null).
    const std::uint32_t* here = nullptr;
  };

  static constexpr std::uint32_t none = 0xffffffffu;
  static constexpr std::size_t unlimited = ~std::size_t{0};

  // Sets witness_free[i] to 1 when successor i of s strictly covers no state
  // of the chain of parents that the stopping test walks from s, and to 0
  // otherwise (also for every successor when the chain is too long to be
  // worth walking).
  void mark_witness_free(const MarkingGraph& graph, const ExplorationNet& net, StateIndex s,
                         const Successors& successors, std::vector<std::uint8_t>& witness_free);

  // Holds the chain from s back to the initial state and finds the states
  // on it that some successor of s may strictly cover: the candidates,
  // nearest to s first (every other chain state is strictly covered by
  // none). False, with no candidate, when the chain is longer than limit.
  bool gather(const MarkingGraph& graph, const ExplorationNet& net, StateIndex s, const Successors& successors,
              std::size_t limit);
  // Whether the candidates held are those of s's successors in the
  // graph's present layout.
  bool gathered(const MarkingGraph& graph, StateIndex s) const {
    return walked_ == s && lane_bits_ == graph.layout().lane_bits();
  }
  std::span<const std::uint32_t> candidates() const { return candidates_; }
  // Successor i's token total, as gather found it (the largest value when
  // s holds an omega).
  std::uint64_t successor_tokens(std::size_t i) const { return successor_tokens_[i]; }
  // Holds the chain of s in the graph's present form (after its lanes
  // widened or its markings began to be compressed), whatever its length.
  void hold(const MarkingGraph& graph, StateIndex s) {
    const bool held = !chain_.empty() && chain_.back().state == s && lane_bits_ == graph.layout().lane_bits() &&
                      decoded_ == !graph.codec().identity();
    if (!held) (void)load(graph, s, nullptr, unlimited);
  }

  // The chain held, by position: 0 is the initial state, the last the
  // state loaded.
  std::uint32_t size() const { return static_cast<std::uint32_t>(chain_.size()); }
  StateIndex state_at(std::uint32_t k) const { return chain_[k].state; }
  // The position of state on the chain, or none. States on a chain are
  // numbered in ascending order from the initial state (each one was
  // stored after its parent).
  std::uint32_t position_of(StateIndex state) const;
  const std::uint32_t* words_at(const MarkingGraph& graph, std::uint32_t k) { return chain_words(graph, k); }
  std::uint64_t tokens_at(std::uint32_t k) const { return chain_[k].summary.tokens; }
  std::uint64_t marked_at(std::uint32_t k) const { return chain_[k].summary.marked; }

  // Visits the positions from top down to end, nearest first, whose
  // token totals and marked places `admits` (the summaries); a stretch
  // whose fewest tokens and common places it refuses is passed over
  // whole, so it must refuse those only when it would refuse every
  // summary that holds more tokens and marks those places. visit(k)
  // returns false to end the walk there: the position it ended at, or none.
  template <class Admits, class Visit>
  std::uint32_t walk(std::uint32_t top, std::uint32_t end, Admits&& admits, Visit&& visit) const {
    for (std::uint32_t k = top; k != none && k >= end;) {
      const Link& c = chain_[k];
      if (!admits(c.fewest, c.common)) {
        k -= stretch(k);
        continue;
      }
      const std::uint32_t at = k--;
      if (!admits(c.summary.tokens, c.summary.marked)) continue;
      if (!visit(at)) return at;
    }
    return none;
  }

  // Successor i of s, the state walked last, was stored as a new state:
  // its summary is kept for the chains it joins, from the token total
  // found for the walk and its dense words.
  void stored(const MarkingGraph& graph, StateIndex s, std::size_t i, StateIndex state, const std::uint32_t* words);

  // The marking words read so far, by the walks and their loads.
  std::uint64_t work() const { return work_; }

  // What is kept of each chain state: counts are never negative, so a
  // strictly covered marking holds fewer tokens than its cover, and marks
  // no place that its cover leaves empty. The marked places are kept
  // folded onto 64 bits (narrow lanes: word i on half i % 2; 32-bit lanes:
  // word i on bit i % 64): a bit of the fold set in one marking and not in
  // another rules covering out. An omega (32-bit lanes only) is marked and
  // sets the top bit of the token total, which holds the finite counts:
  // such a marking is covered only by one with an omega where it has one,
  // so a successor without omega covers none with a total above its own.
  struct Summary {
    std::uint64_t tokens = 0;
    std::uint64_t marked = 0;
  };
  static constexpr std::uint64_t omega_tokens = std::uint64_t{1} << 63;
  static Summary summarise(const MarkingLayout& layout, const std::uint32_t* w);
  // The marked places of a summary alone.
  static std::uint64_t marked_fold(const MarkingLayout& layout, const std::uint32_t* w);

 private:
  // With each chain state goes what holds of a whole stretch of the chain
  // ending at it: the fewest tokens and the places marked in every state of
  // it (folded as in the summary). A stretch whose fewest tokens reach those
  // of every successor, or whose common places are not all within the
  // successors' bound, holds no covered state, and the walk passes over it
  // at once. The stretch of the state at index k is as long as the lowest
  // bit of k + 1 says, so that any part of the chain towards the root is a
  // few stretches, and a stretch is made of the stretches just below it.
  struct Link {
    StateIndex state;
    bool decoded = false;  // whether its slot of dense_ holds its marking
    Summary summary;
    std::uint64_t fewest = 0;
    std::uint64_t common = 0;
  };
  static std::uint32_t stretch(std::uint32_t k) { return (k + 1) & ~k; }

  // Puts the chain from s (root end first) into chain_, with here the
  // dense words of s or null; false when it is longer than limit.
  bool load(const MarkingGraph& graph, StateIndex s, const std::uint32_t* here, std::size_t limit);
  // The dense words of chain_[k]: a compressed marking is decoded once
  // its state is on the chain, and only when a walk reads it.
  const std::uint32_t* chain_words(const MarkingGraph& graph, std::size_t k) {
    if (graph.codec().identity()) return graph.key(chain_[k].state);
    std::uint32_t* dense = dense_.data() + k * graph.layout().words();
    if (!chain_[k].decoded) {
      graph.codec().decode(graph.key(chain_[k].state), dense);
      chain_[k].decoded = true;
    }
    return dense;
  }
  // A state joins the chains of the states below it over and over, so the
  // summaries of compressed markings are kept by state: most chain states
  // are then ruled out without decoding them. Kept in pages, so that
  // growing never copies them all.
  struct Known {
    std::uint32_t tokens;  // the token total + 1, 0 when not known yet
    std::uint32_t marked[2];
  };
  static constexpr std::uint32_t known_page_bits = 12;
  bool recall(StateIndex s, Summary& summary) const {
    const std::size_t page = s >> known_page_bits;
    if (page >= known_.size() || !known_[page]) return false;
    const Known& k = known_[page][s & ((1u << known_page_bits) - 1)];
    summary.tokens = std::uint64_t{k.tokens} - 1;
    summary.marked = std::uint64_t{k.marked[1]} << 32 | k.marked[0];
    return k.tokens != 0;
  }
  void remember(StateIndex s, const Summary& summary) {
    const std::size_t page = s >> known_page_bits;
    if (summary.tokens < 0xffffffffu && page < known_.size() && known_[page]) {
      known_[page][s & ((1u << known_page_bits) - 1)] =
          Known{static_cast<std::uint32_t>(summary.tokens + 1),
                {static_cast<std::uint32_t>(summary.marked), static_cast<std::uint32_t>(summary.marked >> 32)}};
    } else {
      remember_on_new_page(s, summary);
    }
  }
  void remember_on_new_page(StateIndex s, const Summary& summary);
  // Compressed markings, or plain ones that will be.
  static bool keeps_summaries(const MarkingGraph& graph) {
    return !graph.codec().identity() || graph.compression_ahead();
  }
  // The lane-wise largest count of the successors (within -b) and of s.
  void successors_bound(const MarkingGraph& graph, const ExplorationNet& net, const std::uint32_t* here,
                        const Successors& successors);
  // The bit of place p in the fold of the marked places.
  static std::uint32_t fold_bit(const MarkingLayout& layout, std::uint32_t p) {
    return layout.wide() ? p % 64 : layout.shift_of(p) + layout.word_of(p) % 2 * 32;
  }
  // Per transition, the change of the token total and the places it adds
  // tokens to, folded in the layout's lanes.
  void transition_tables(const ExplorationNet& net, const MarkingLayout& layout);
  // One-bit lanes: per transition, the places it adds tokens to, by word.
  void raised_places(const ExplorationNet& net, const MarkingLayout& layout);

  static constexpr std::size_t chain_limit = 4096;
  static constexpr StateIndex prefetched = 4;  // states loaded ahead at each depth
  std::vector<Link> chain_;
  std::vector<std::uint32_t> candidates_;
  std::vector<StateIndex> fresh_;
  std::size_t loaded_ = 0;  // the states new to the chain at its last load
  // Breadth-first, states are numbered depth by depth: the depth of the
  // state loaded last, and the first state below its depth (all of them are
  // stored once the first state of a depth is expanded). The chain of the
  // next state meets the one held at the same depth, so the meeting point
  // is found by comparing states at equal depths.
  std::uint32_t depth_ = 0;
  StateIndex deeper_from_ = 1;
  // The token totals of the successors of the state walked last.
  StateIndex walked_ = no_state;
  std::vector<std::uint64_t> successor_tokens_;
  std::uint32_t lane_bits_ = 0;  // the layout the summaries were taken in
  bool decoded_ = false;         // whether dense_ holds the chain's markings
  std::vector<std::uint32_t> dense_;
  std::vector<std::unique_ptr<Known[]>> known_;
  std::vector<std::uint32_t> bound_;
  struct Change {
    std::int64_t tokens = 0;
    std::uint64_t raised = 0;  // folded
  };
  std::vector<Change> changes_;
  struct Bits {
    std::uint32_t word;
    std::uint32_t bits;
  };
  std::vector<Bits> raised_;  // one-bit lanes, from raised_begin_[t] for transition t
  std::vector<std::uint32_t> raised_begin_;
  std::uint64_t work_ = 0;
};

}  // namespace vesk::marking
