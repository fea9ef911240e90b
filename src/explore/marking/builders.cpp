#include "explore/marking/builders.hpp"

#include <algorithm>
#include <bit>
#include <vector>

#include "explore/marking/graph_passes.hpp"
#include "explore/marking/place_invariant.hpp"
#include "graph/stored_graph_walk.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

namespace {

enum class Fired : std::uint8_t { old_state, new_state, witness, stopped };

// A state's expansion and successors, computed ahead of their use so that
// the store lookups of one state overlap (and those of the next state start
// while the current one is processed). Nothing of it is observable until it
// is used: an expansion that fails ahead is only acted on when the state is
// taken.
struct Lookahead {
  StateIndex state = no_state;
  // Per successor: no state on the parent chain is strictly covered by it,
  // so the breadth-first stopping test cannot succeed on its descent.
  std::vector<std::uint8_t> witness_free;
  std::uint32_t lane_bits = 0;
  ExpansionOutcome status;
  std::vector<std::int32_t> transitions;
  std::vector<std::uint32_t> words;     // one successor per transition
  std::vector<std::uint32_t> overflow;  // the place above -b, or no_state
};

// The state of one exploration: the dense work array, the successor buffers
// and the limits. Shared by both builders.
class Explorer {
 public:
  Explorer(const ExplorationNet& net, const ExpansionRule& rule, const ExplorationSettings& settings,
           ExplorationCells& cells, MarkingStore& store)
      : net_(net), rule_(rule), settings_(settings), cells_(cells), store_(store), graph_(store.graph()) {
    // Found markings skip the tree's descent whenever that gives the same answer.
    using Use = MarkingStore::IndexUse;
    if (settings.stopping_test <= 0) {
      store.enable_index(Use::without_stopping_test);
    } else if (has_positive_place_invariant(net)) {
      store.enable_index(Use::stopping_test_cannot_succeed);
    } else {
      store.enable_index(Use::stopping_test_possible);
      check_chains_ = !settings.depth_first;
    }
  }

  // Stores the initial marking; false (with the outcome set) when it cannot.
  bool start(ExplorationOutcome& outcome, StateIndex& s0) {
    dense_.assign(net_.place_count(), 0);
    dense_state_ = no_state;
    const SparseMarking& m0 = net_.initial_marking();
    if (settings_.marking_bound >= 1) {
      for (const MarkingCell& c : m0) {
        if (c.count > settings_.marking_bound) {
          outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return false;
        }
      }
    }
    std::uint32_t bits = graph_.layout().lane_bits();
    for (const MarkingCell& c : m0) bits = std::max(bits, MarkingLayout::bits_for(c.count));
    graph_.widen(bits);
    const MarkingLayout& layout = graph_.layout();
    successor_.assign(layout.words(), 0);
    for (const MarkingCell& c : m0) layout.set(successor_.data(), static_cast<std::uint32_t>(c.place), c.count);
    const InsertResult r = insert(no_state, successor_.data());
    if (r.kind != InsertKind::new_state) {
      outcome = ExplorationOutcome{OutcomeKind::other};
      return false;
    }
    s0 = r.state;
    return true;
  }

  void start_clock() { time_ = start_time_limit(settings_.time_limit); }

  bool limit_reached(std::int32_t states) {
    if (cells_.count_limit_reached) return true;
    if (settings_.state_limit > 0 && states >= settings_.state_limit) {
      cells_.count_limit_reached = true;
      return true;
    }
    return time_limit_expired(time_);
  }

  // Gives s its edge array; false (outcome set) when the expansion rule fails.
  bool expand(StateIndex s, ExplorationOutcome& outcome) {
    load(s);
    const ExpansionOutcome o = expand_marking(net_, rule_, dense_, transitions_, scratch_);
    if (!accept(o, outcome)) return false;
    graph_.expand_state(s, transitions_);
    return true;
  }

  // Expands s from its lookahead (computed now if it was not ready).
  bool expand_ahead(StateIndex s, ExplorationOutcome& outcome) {
    Lookahead* a = ready(s);
    if (a == nullptr) {
      a = &ahead_[next_ahead_];
      next_ahead_ ^= 1;
      look_ahead(s, *a);
    }
    current_ = a;
    if (!accept(a->status, outcome)) return false;
    graph_.expand_state(s, a->transitions);
    const std::uint32_t words = graph_.layout().words();
    for (std::size_t i = 0; i < a->transitions.size(); ++i) {
      if (a->overflow[i] == no_state) store_.prefetch(a->words.data() + i * words, true);
    }
    if (check_chains_) mark_witness_free(s, *a);
    return true;
  }

  // Computes the expansion and the successors of s ahead of its turn.
  void look_ahead(StateIndex s) {
    if (ready(s) != nullptr) return;
    Lookahead& a = ahead_[next_ahead_];
    next_ahead_ ^= 1;
    look_ahead(s, a);
  }

  // Fires edge i of s and stores the successor; target receives the state
  // reached (for a witness, the new state).
  Fired fire(StateIndex s, std::size_t i, StateIndex parent, StateIndex& target,
             ExplorationOutcome& outcome) {
    const std::uint32_t* words = nullptr;
    if (current_ != nullptr && current_->state == s && current_->lane_bits == graph_.layout().lane_bits()) {
      if (current_->overflow[i] != no_state) {
        outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, current_->overflow[i]};
        return Fired::stopped;
      }
      words = current_->words.data() + i * graph_.layout().words();
    } else {
      load(s);
      std::uint32_t overflow_place = 0;
      const auto t = static_cast<std::uint32_t>(graph_.edge_label(s, i));
      if (!successor(s, t, overflow_place)) {
        outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, overflow_place};
        return Fired::stopped;
      }
      words = successor_.data();
    }
    const bool witness_free = words != successor_.data() && parent == s &&
                              i < current_->witness_free.size() && current_->witness_free[i] != 0;
    const InsertResult r = insert(parent, words, witness_free);
    target = r.state;
    graph_.set_edge_target(s, i, r.state);
    switch (r.kind) {
      case InsertKind::old_state: return Fired::old_state;
      case InsertKind::new_state: return Fired::new_state;
      case InsertKind::witness:
        outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, r.state, r.covered};
        return Fired::witness;
      case InsertKind::unset: break;
    }
    outcome = ExplorationOutcome{OutcomeKind::other};
    return Fired::stopped;
  }

  MarkingGraph& graph() { return graph_; }

 private:
  static bool accept(const ExpansionOutcome& o, ExplorationOutcome& outcome) {
    if (o.status == ExpansionStatus::multienabledness_overflow) {
      outcome = ExplorationOutcome{OutcomeKind::mbound_overflow, o.transition};
      return false;
    }
    if (o.status == ExpansionStatus::too_few_enabled) {
      outcome = ExplorationOutcome{OutcomeKind::fbound_underflow};
      return false;
    }
    return true;
  }

  Lookahead* ready(StateIndex s) {
    for (Lookahead& a : ahead_) {
      if (a.state == s && a.lane_bits == graph_.layout().lane_bits()) return &a;
    }
    return nullptr;
  }

  void look_ahead(StateIndex s, Lookahead& a) {
    a.state = s;
    if (safe_look_ahead(s, a)) return;
    load(s);
    a.status = expand_marking(net_, rule_, dense_, a.transitions, scratch_);
    const std::size_t n = a.status.status == ExpansionStatus::ok ? a.transitions.size() : 0;
    for (;;) {
      const std::uint32_t bits = graph_.layout().lane_bits();
      const std::uint32_t words = graph_.layout().words();
      a.words.resize(n * words);
      a.overflow.assign(n, no_state);
      for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t place = 0;
        const bool fits = successor(s, static_cast<std::uint32_t>(a.transitions[i]), place);
        if (graph_.layout().lane_bits() != bits) break;
        if (fits) {
          std::copy(successor_.begin(), successor_.end(), a.words.begin() + i * words);
        } else {
          a.overflow[i] = place;
        }
      }
      if (graph_.layout().lane_bits() != bits) continue;  // widened: start again
      a.lane_bits = bits;
      for (std::size_t i = 0; i < n; ++i) {
        if (a.overflow[i] == no_state) store_.prefetch(a.words.data() + i * words, false);
      }
      return;
    }
  }

  // Safe nets (one-bit lanes) whose transitions need one token per input
  // place and move single tokens are expanded on the packed words: a
  // transition is enabled when its input places are all marked, and fires by
  // clearing and setting bits. Anything else takes the general way, as does
  // a successor that would put a second token on a place.
  bool safe_look_ahead(StateIndex s, Lookahead& a) {
    const MarkingLayout& layout = graph_.layout();
    if (layout.lane_bits() != 1 || !safe_masks_ready()) return false;
    const std::uint32_t words = layout.words();
    const std::uint32_t* m = graph_.marking_words(s);
    a.transitions.clear();
    for (std::uint32_t t = 0; t < net_.transition_count(); ++t) {
      const std::uint32_t* need = &safe_need_[std::size_t{t} * words];
      bool enabled = true;
      for (std::uint32_t i = 0; i < words && enabled; ++i) enabled = (m[i] & need[i]) == need[i];
      if (enabled) a.transitions.push_back(static_cast<std::int32_t>(t));
    }
    const std::size_t n = a.transitions.size();
    a.words.resize(n * words);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t t = static_cast<std::size_t>(a.transitions[k]);
      const std::uint32_t* take = &safe_take_[t * words];
      const std::uint32_t* give = &safe_give_[t * words];
      std::uint32_t* to = a.words.data() + k * words;
      for (std::uint32_t i = 0; i < words; ++i) {
        const std::uint32_t left = m[i] & ~take[i];
        if ((left & give[i]) != 0) return false;  // two tokens on a place
        to[i] = left | give[i];
      }
    }
    a.status = ExpansionOutcome{};
    a.overflow.assign(n, no_state);
    a.lane_bits = 1;
    for (std::size_t k = 0; k < n; ++k) store_.prefetch(a.words.data() + k * words, false);
    return true;
  }

  // Builds the masks of the safe expansion once; false when the net or the
  // expansion rule does not allow it.
  bool safe_masks_ready() {
    if (safe_checked_) return safe_allowed_;
    safe_checked_ = true;
    const bool plain_rule = rule_.form == ExpansionForm::reachability && !rule_.priorities &&
                            rule_.multienabledness_limit <= 0 && rule_.enabled_lower_bound <= 0 &&
                            !net_.has_stopwatch_conditions();
    if (!plain_rule) return false;
    const MarkingLayout& layout = graph_.layout();
    const std::uint32_t words = layout.words();
    const std::size_t n = net_.transition_count();
    safe_need_.assign(n * words, 0);
    safe_take_.assign(n * words, 0);
    safe_give_.assign(n * words, 0);
    for (std::uint32_t t = 0; t < n; ++t) {
      std::uint32_t* need = &safe_need_[std::size_t{t} * words];
      for (const PlaceCondition& c : net_.enabling(t)) {
        if (c.bounded || c.lower != 1 || c.consumed > 1) return false;
        layout.set(need, c.place, 1);
      }
      for (const MarkingCell& c : net_.effect(t)) {
        const auto p = static_cast<std::uint32_t>(c.place);
        if (c.count == 1) {
          layout.set(&safe_give_[std::size_t{t} * words], p, 1);
        } else if (c.count == -1 && layout.get(need, p) == 1) {
          layout.set(&safe_take_[std::size_t{t} * words], p, 1);
        } else {
          return false;
        }
      }
    }
    safe_allowed_ = true;
    return true;
  }

  void load(StateIndex s) {
    if (dense_state_ == s) return;
    const MarkingLayout& layout = graph_.layout();
    const std::uint32_t* w = graph_.marking_words(s);
    layout.decode(w, dense_.data());
    dense_state_ = s;
  }

  // The successor of s (whose counts are in dense_) by t into successor_;
  // false with the place when a count passes -b.
  bool successor(StateIndex s, std::uint32_t t, std::uint32_t& overflow_place) {
    const auto effect = net_.effect(t);
    for (;;) {
      const MarkingLayout& layout = graph_.layout();
      const std::uint32_t* from = graph_.marking_words(s);
      successor_.assign(from, from + layout.words());
      bool widened = false;
      for (const MarkingCell& c : effect) {
        const auto p = static_cast<std::uint32_t>(c.place);
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(dense_[p]) +
                                                 static_cast<std::uint32_t>(c.count));
        if (settings_.marking_bound > 0 && v > settings_.marking_bound) {
          overflow_place = p;
          return false;
        }
        if (!layout.fits(v)) {
          graph_.widen(MarkingLayout::bits_for(v));
          widened = true;
          break;
        }
        layout.set(successor_.data(), p, v);
      }
      if (!widened) return true;
    }
  }

  // Which successors of s (the parent of all of them) strictly cover no
  // state of the chain of parents that the stopping test walks from s. The
  // chain is shared by all successors, so it is walked once; a chain too
  // long to be worth it leaves the successors to the tree's descent.
  void mark_witness_free(StateIndex s, Lookahead& a) {
    const std::size_t n = a.transitions.size();
    a.witness_free.assign(n, 1);
    if (settings_.stopping_test <= 0) return;
    const MarkingLayout& layout = graph_.layout();
    const std::uint32_t words = layout.words();
    const bool narrow = !layout.wide();
    const std::uint32_t tops = narrow ? lane_tops(layout.lane_bits()) : 0;
    // A successor covers y only if y exceeds s on no more places than the
    // successor's transition adds tokens to: most states of the chain are
    // ruled out for all successors at once.
    std::size_t most_raised = 0;
    for (const std::int32_t t : a.transitions) {
      std::size_t raised = 0;
      for (const MarkingCell& c : net_.effect(static_cast<std::uint32_t>(t))) raised += c.count > 0;
      most_raised = std::max(most_raised, raised);
    }
    if (!load_chain(s)) {
      std::fill(a.witness_free.begin(), a.witness_free.end(), 0);
      return;
    }
    // Narrow counts are never negative, so a strictly covered marking holds
    // fewer tokens than its cover: a chain state holding at least as many as
    // every successor is covered by none.
    std::uint64_t most_tokens = 0;
    if (narrow) {
      for (std::size_t i = 0; i < n; ++i) {
        if (a.overflow[i] == no_state) {
          most_tokens = std::max(most_tokens, token_sum(layout, a.words.data() + i * words));
        }
      }
    }
    const std::uint32_t* here = graph_.marking_words(s);
    for (std::size_t k = chain_states_.size(); k-- > 0;) {
      if (narrow && chain_tokens_[k] >= most_tokens) continue;
      const std::uint32_t* y = chain_words_.data() + k * words;
      if (!narrow || lanes_above(tops, words, y, here) <= most_raised) {
        for (std::size_t i = 0; i < n; ++i) {
          if (a.witness_free[i] == 0 || a.overflow[i] != no_state) continue;
          const std::uint32_t* m = a.words.data() + i * words;
          const bool covered = narrow ? covered_by_narrow(tops, words, y, m) : covered_by(layout, y, m);
          if (covered && covering_order(layout, y, m) != Order::equal) a.witness_free[i] = 0;
        }
      }
    }
  }

  // Puts the chain of parents that the stopping test walks from s into
  // chain_states_ / chain_words_ (root end first); false when it is longer
  // than chain_limit. States taken one after the other mostly share all but
  // the last few states of their chains, so the part already held is kept:
  // only the new states are read from the graph, whose markings lie far
  // apart. A parent is always older than its child, so numbers fall along
  // a chain and the shared part is found by merging.
  bool load_chain(StateIndex s) {
    const std::uint32_t words = graph_.layout().words();
    const MarkingLayout& layout = graph_.layout();
    if (chain_lane_bits_ != layout.lane_bits()) {
      chain_states_.clear();
      chain_words_.clear();
      chain_tokens_.clear();
      chain_lane_bits_ = graph_.layout().lane_bits();
    }
    chain_fresh_.clear();
    std::size_t kept = chain_states_.size();
    for (StateIndex c = s; c != no_state; c = graph_.link(c)) {
      while (kept > 0 && chain_states_[kept - 1] > c) --kept;
      if (kept > 0 && chain_states_[kept - 1] == c) break;
      if (chain_fresh_.size() >= chain_limit) {
        chain_states_.clear();
        chain_words_.clear();
        chain_tokens_.clear();
        return false;
      }
      chain_fresh_.push_back(c);
      if (graph_.number(c) <= 0) {
        kept = 0;
        break;
      }
    }
    chain_states_.resize(kept);
    chain_words_.resize(kept * words);
    chain_tokens_.resize(kept);
    for (std::size_t j = chain_fresh_.size(); j-- > 0;) {
      const std::uint32_t* w = graph_.marking_words(chain_fresh_[j]);
      chain_states_.push_back(chain_fresh_[j]);
      chain_words_.insert(chain_words_.end(), w, w + words);
      chain_tokens_.push_back(layout.wide() ? 0 : token_sum(layout, w));
    }
    return chain_states_.size() <= chain_limit;
  }

  // std::popcount becomes a library call on a target without a popcount
  // instruction; this loop runs once per word for every state of a chain.
  static std::size_t bit_count(std::uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0fu;
    return static_cast<std::size_t>((v * 0x01010101u) >> 24);
  }

  // The total of the counts of a marking in narrow lanes.
  static std::uint64_t token_sum(const MarkingLayout& layout, const std::uint32_t* w) {
    const std::uint32_t bits = layout.lane_bits();
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < layout.words(); ++i) {
      if (bits == 1) {
        sum += bit_count(w[i]);
        continue;
      }
      const std::uint32_t mask = (1u << bits) - 1;
      for (std::uint32_t shift = 0; shift < 32; shift += bits) sum += (w[i] >> shift) & mask;
    }
    return sum;
  }

  // The number of narrow lanes in which y holds more than s.
  static std::size_t lanes_above(std::uint32_t tops, std::uint32_t words, const std::uint32_t* y,
                                 const std::uint32_t* s) {
    std::size_t above = 0;
    for (std::uint32_t i = 0; i < words; ++i) {
      const std::uint32_t x = y[i];
      const std::uint32_t z = s[i];
      const std::uint32_t low_diff = (z | tops) - (x & ~tops);
      const std::uint32_t at_least = ((z & ~x) | (~(x ^ z) & low_diff)) & tops;
      above += bit_count(~at_least & tops);
    }
    return above;
  }

  InsertResult insert(StateIndex parent, const std::uint32_t* words, bool witness_free = false) {
    if (settings_.stopping_test > 0) {
      const StoppingTestContext context{parent, settings_.depth_first};
      return store_.insert_marking(words, parent, &context, witness_free);
    }
    return store_.insert_marking(words, parent, nullptr);
  }

  const ExplorationNet& net_;
  const ExpansionRule& rule_;
  const ExplorationSettings& settings_;
  ExplorationCells& cells_;
  MarkingStore& store_;
  MarkingGraph& graph_;
  std::vector<std::int32_t> dense_;
  StateIndex dense_state_ = no_state;
  std::vector<std::uint32_t> successor_;
  std::vector<std::int32_t> transitions_;
  std::vector<std::int32_t> scratch_;
  static constexpr std::size_t chain_limit = 4096;
  // The last chain of parents walked, root end first, with its markings.
  std::vector<StateIndex> chain_states_;
  std::vector<std::uint32_t> chain_words_;
  std::vector<std::uint64_t> chain_tokens_;  // narrow lanes: token_sum of each
  std::vector<StateIndex> chain_fresh_;
  std::uint32_t chain_lane_bits_ = 0;
  Lookahead ahead_[2];
  bool check_chains_ = false;
  bool safe_checked_ = false;
  bool safe_allowed_ = false;
  std::vector<std::uint32_t> safe_need_;  // per transition: the input places
  std::vector<std::uint32_t> safe_take_;  // places it empties
  std::vector<std::uint32_t> safe_give_;  // places it marks
  std::size_t next_ahead_ = 0;
  const Lookahead* current_ = nullptr;
  TimeLimitContext time_;
};

std::ostream& error_stream(ExplorationCells& cells) { return *cells.error_stream; }

// The breadth-first search proper. States are taken in creation order, so
// the queue is the range of state numbers not yet expanded.
StateIndex explore_breadth_first(Explorer& x, const ExplorationSettings& settings,
                                 ExplorationCells& cells, ExplorationResult& r) {
  MarkingGraph& g = x.graph();
  StateIndex s0 = no_state;
  if (!x.start(r.outcome, s0)) return no_state;
  r.root = s0;
  x.start_clock();
  r.states = 1;
  r.transitions = 0;
  const bool ancestors = settings.stopping_test != 0 || settings.coverability_mode;
  StateIndex head = s0;
  while (head < g.slot_count()) {
    const StateIndex s = head++;
    if (settings.stats) {
      graph::print_store_progress_line(error_stream(cells), cells.store_progress, r.states,
                                        settings.class_inclusion);
    }
    if (!x.expand_ahead(s, r.outcome)) return head;
    if (head < g.slot_count()) x.look_ahead(head);
    const std::size_t n = g.edge_count(s);
    for (std::size_t i = 0; i < n; ++i) {
      if (x.limit_reached(r.states)) {
        // The frontier: every queued state gets its unexplored edges.
        while (head < g.slot_count()) {
          if (!x.expand(head++, r.outcome)) return head;
        }
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return head;
      }
      StateIndex target = no_state;
      switch (x.fire(s, i, ancestors ? s : no_state, target, r.outcome)) {
        case Fired::old_state: ++r.transitions; break;
        case Fired::new_state: ++r.states; ++r.transitions; break;
        case Fired::witness: ++r.states; ++r.transitions; return head;
        case Fired::stopped: return head;
      }
    }
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
  return head;
}

// Depth-first without components (liveness off): the path is kept in the
// parent links, the resume points in the cursors.
void explore_plain_depth_first(Explorer& x, const ExplorationSettings& settings,
                               ExplorationCells& cells, ExplorationResult& r) {
  MarkingGraph& g = x.graph();
  StateIndex s0 = no_state;
  if (!x.start(r.outcome, s0)) return;
  g.set_cursor(s0, 0);
  if (!x.expand(s0, r.outcome)) return;
  x.start_clock();
  r.root = s0;
  r.states = 1;
  r.transitions = 0;
  StateIndex s = s0;
  std::size_t i = 0;
  for (;;) {
    if (i < g.edge_count(s)) {
      if (settings.stats) {
        graph::print_progress_line(error_stream(cells), cells.progress, r.states, r.transitions);
      }
      if (x.limit_reached(r.states)) {
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      StateIndex w = no_state;
      switch (x.fire(s, i, s, w, r.outcome)) {
        case Fired::old_state: ++r.transitions; ++i; break;
        case Fired::new_state:
          ++r.states;
          ++r.transitions;
          g.set_cursor(s, static_cast<std::int32_t>(i + 1));
          g.set_cursor(w, 0);
          if (!x.expand(w, r.outcome)) return;
          s = w;
          i = 0;
          break;
        case Fired::witness: ++r.states; ++r.transitions; return;
        case Fired::stopped: return;
      }
      continue;
    }
    const StateIndex p = g.link(s);
    if (p == no_state) break;
    // A finished state is no longer an ancestor of what follows.
    g.set_link(s, no_state);
    s = p;
    i = static_cast<std::size_t>(g.cursor(p));
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
}

// Depth-first with Tarjan's algorithm on explicit stacks (liveness on).
void explore_component_depth_first(Explorer& x, const ExplorationSettings& settings,
                                   ExplorationCells& cells, ExplorationResult& r) {
  MarkingGraph& g = x.graph();
  StateIndex s0 = no_state;
  if (!x.start(r.outcome, s0)) return;
  x.start_clock();
  r.root = s0;
  r.states = 1;
  r.transitions = 0;
  struct Frame {
    std::int32_t edge;
    StateIndex state;
  };
  std::vector<Frame> calls;
  StateIndex top = no_state;
  Frame f{-1, s0};
  for (;;) {
    StateIndex e = f.state;
    std::size_t i = 0;
    if (f.edge == -1) {
      if (!x.expand(e, r.outcome)) return;
      g.set_link(e, top);
      top = e;
    } else {
      const StateIndex w = g.edge_target(e, static_cast<std::size_t>(f.edge));
      g.set_cursor(e, std::min(g.cursor(e), g.cursor(w)));
      i = static_cast<std::size_t>(f.edge) + 1;
    }
    bool descended = false;
    while (i < g.edge_count(e)) {
      if (settings.stats) {
        graph::print_progress_line(error_stream(cells), cells.progress, r.states, r.transitions);
      }
      if (x.limit_reached(r.states)) {
        r.outcome = ExplorationOutcome{OutcomeKind::limit};
        return;
      }
      StateIndex w = no_state;
      const Fired fired = x.fire(e, i, e, w, r.outcome);
      if (fired == Fired::stopped) return;
      ++r.transitions;
      if (fired == Fired::old_state) {
        if (g.component(w) < 0) g.set_cursor(e, std::min(g.cursor(e), g.cursor(w)));
        ++i;
        continue;
      }
      ++r.states;
      if (fired == Fired::witness) return;
      calls.push_back(Frame{static_cast<std::int32_t>(i), e});
      f = Frame{-1, w};
      descended = true;
      break;
    }
    if (descended) continue;
    if (g.cursor(e) == g.number(e)) {
      cells.component_counter =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(cells.component_counter) + 1u);
      g.set_component(e, cells.component_counter);
      while (top != no_state && g.number(top) >= g.number(e)) {
        const StateIndex below = g.link(top);
        g.set_link(top, no_state);
        g.set_component(top, cells.component_counter);
        top = below;
      }
    }
    if (calls.empty()) break;
    f = calls.back();
    calls.pop_back();
  }
  r.outcome = ExplorationOutcome{OutcomeKind::completed};
}

}  // namespace

namespace {

// What both builders share around their search: -p explores nothing, and any
// failure inside the search becomes the run's outcome. False when nothing was
// explored.
template <class Search>
bool explore_guarded(const ExplorationNet& net, const ExpansionRule& rule,
                     const ExplorationSettings& settings, ExplorationCells& cells,
                     MarkingStore& store, ExplorationResult& r, Search&& search) {
  if (!settings.explore) {
    r.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return false;
  }
  try {
    Explorer x(net, rule, settings, cells, store);
    search(x);
  } catch (...) {
    r.outcome = ExplorationOutcome{OutcomeKind::other};
  }
  return true;
}

bool compact_numbering(const ExplorationSettings& settings) {
  return settings.class_inclusion && settings.compact_numbering;
}

void finish_exploration(MarkingGraph& g, const ExplorationSettings& settings,
                        ExplorationCells& cells) {
  g.set_number_by_cursor(settings.mode_u || compact_numbering(settings));
  if (settings.stats) graph::erase_progress_line(error_stream(cells));
}

}  // namespace

ExplorationResult build_marking_graph_bfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings,
                                          ExplorationCells& cells, MarkingStore& store) {
  ExplorationResult r;
  MarkingGraph& g = store.graph();
  const bool explored = explore_guarded(net, rule, settings, cells, store, r, [&](Explorer& x) {
    const StateIndex head = explore_breadth_first(x, settings, cells, r);
    // Without parent links the queue was threaded through the states.
    if (settings.stopping_test == 0 && !settings.coverability_mode) {
      for (StateIndex q = head; q + 1 < g.slot_count(); ++q) g.set_link(q, q + 1);
    }
  });
  if (!explored) return r;
  const bool compact = compact_numbering(settings);
  if (r.root != no_state && compact) {
    renumber_reachable_states(g, r.root, r.states, r.transitions, cells.initial_state_number);
  }
  if (r.outcome.is_completed() && settings.liveness && !settings.mode_u) {
    number_graph_components(g, r.root, cells.component_counter);
    if (compact) {
      graph::emit_stored_graph(g, r.root,
                             settings.depth_first ? graph::WalkOrder::depth_first
                                                  : graph::WalkOrder::breadth_first,
                             graph::NumberStates<MarkingGraph>{&g});
    }
  }
  finish_exploration(g, settings, cells);
  return r;
}

ExplorationResult build_marking_graph_dfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings,
                                          ExplorationCells& cells, MarkingStore& store) {
  ExplorationResult r;
  const bool explored = explore_guarded(net, rule, settings, cells, store, r, [&](Explorer& x) {
    if (settings.liveness) {
      explore_component_depth_first(x, settings, cells, r);
    } else {
      explore_plain_depth_first(x, settings, cells, r);
    }
  });
  if (explored) finish_exploration(store.graph(), settings, cells);
  return r;
}

}  // namespace vesk::marking
