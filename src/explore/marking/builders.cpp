#include "explore/marking/builders.hpp"

#include <algorithm>
#include <bit>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "explore/marking/coverability_path.hpp"
#include "explore/marking/graph_passes.hpp"
#include "explore/marking/place_invariant.hpp"
#include "explore/marking/stopping_chain.hpp"
#include "graph/components.hpp"
#include "graph/stored_graph_walk.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

namespace {

using search::Fired;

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
  // The successors' keys in the graph's generation `generation`; known[i]
  // is 0 for a successor with a word that no stored marking holds (new).
  // Without compression the words are the keys.
  std::uint64_t generation = 0;
  bool keys_made = false;
  bool keyed = false;
  std::vector<std::uint32_t> parent;  // compressed markings: the dense words of `state`
  std::uint32_t key_words = 0;
  std::vector<std::uint32_t> keys;
  std::vector<std::uint8_t> known;

  // Successor i's key, or none.
  const std::uint32_t* key(std::size_t i, std::uint32_t dense_words) const {
    if (!keyed) return words.data() + i * dense_words;
    return known[i] != 0 ? keys.data() + i * key_words : nullptr;
  }
};

// The marking instance of the searches: the dense work array, the
// successor buffers, the limits and, breadth-first, the lookahead that
// computes a state's successors before its turn.
class Explorer {
 public:
  using State = StateIndex;

  // coverability: the cells of the coverability construction, whose
  // successors are walked over their paths (breadth-first only); null for
  // the other constructions.
  Explorer(const ExplorationNet& net, const ExpansionRule& rule, const ExplorationSettings& settings,
           ExplorationCells& cells, MarkingStore& store, bool breadth_first,
           CoverabilityCells* coverability = nullptr)
      : net_(net),
        rule_(rule),
        settings_(settings),
        cells_(cells),
        store_(store),
        graph_(store.graph()),
        breadth_first_(breadth_first),
        coverability_(coverability) {
    graph_.compress();
    // Found markings skip the tree's descent whenever that gives the same answer.
    using Use = MarkingStore::IndexUse;
    if (coverability_ != nullptr) {
      // No stopping test; the walks over the paths until a positive place
      // invariant shows that no successor strictly covers a stored marking,
      // so that a walk can only meet the stored state it equals.
      store.enable_index(Use::without_stopping_test);
      check_chains_ = true;
      invariant_pending_ = true;
    } else if (settings.stopping_test <= 0) {
      store.enable_index(Use::without_stopping_test);
    } else {
      store.enable_index(Use::stopping_test_possible);
      check_chains_ = !settings.depth_first;
      invariant_pending_ = true;
    }
    const bool compact = settings.class_inclusion && settings.compact_numbering;
    if (breadth_first && !settings.output_reads_edges && !settings.liveness && !settings.refined &&
        !compact) {
      graph_.keep_edges(false);
    }
    // Breadth-first, a state's link is its parent, read only by the
    // stopping test's walks.
    if (breadth_first && settings.stopping_test <= 0 && !settings.coverability_mode) graph_.drop_links();
  }

  // Stores the initial marking; none (with the outcome set) when it cannot.
  StateIndex start(ExplorationOutcome& outcome) {
    dense_.assign(net_.place_count(), 0);
    dense_state_ = no_state;
    const SparseMarking& m0 = net_.initial_marking();
    if (settings_.marking_bound >= 1) {
      for (const MarkingCell& c : m0) {
        if (c.count > settings_.marking_bound) {
          outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return no_state;
        }
      }
    }
    std::uint32_t bits = graph_.layout().lane_bits();
    for (const MarkingCell& c : m0) bits = std::max(bits, MarkingLayout::bits_for(c.count));
    graph_.widen(bits);
    const MarkingLayout& layout = graph_.layout();
    successor_.assign(layout.words(), 0);
    for (const MarkingCell& c : m0)
      layout.set(successor_.data(), static_cast<std::uint32_t>(c.place), c.count);
    const DataWord data = net_.data_module() != nullptr ? net_.data_module()->initial_data : 0;
    const InsertResult r = insert(no_state, successor_.data(), false, data);
    if (r.kind != InsertKind::new_state) {
      outcome = ExplorationOutcome{OutcomeKind::other};
      return no_state;
    }
    return r.state;
  }

  void start_clock() { time_ = start_time_limit(settings_.time_limit); }

  bool limit_reached(std::int64_t states) {
    return marking::exploration_limit_reached(settings_, cells_, time_, states);
  }

  // Gives s its edge array; false (outcome set) when the expansion rule
  // fails. Breadth-first the successors are computed with it.
  // Data states are fired one at a time, so that each action runs once
  // per firing.
  bool expand(StateIndex s, ExplorationOutcome& outcome) {
    return breadth_first_ && net_.data_module() == nullptr ? expand_ahead(s, outcome)
                                                           : expand_unfired(s, outcome);
  }

  // The same without computing the successors.
  bool expand_unfired(StateIndex s, ExplorationOutcome& outcome) {
    load(s);
    const StateData data{net_.data_module(), graph_.data_word(s)};
    const ExpansionOutcome o = expand_marking(net_, rule_, dense_, transitions_, scratch_, data);
    if (!accept(o, outcome)) return false;
    graph_.expand_state(s, transitions_);
    return true;
  }

  // Expands s from its lookahead (computed now if it was not ready).
  bool expand_ahead(StateIndex s, ExplorationOutcome& outcome) {
    Lookahead* a = ready(s);
    if (a == nullptr) {
      a = &spare(s, s);
      look_ahead(s, *a);
    }
    if (!a->keys_made) key_ahead(*a);
    current_ = a;
    if (!accept(a->status, outcome)) return false;
    graph_.expand_state(s, a->transitions);
    const std::uint32_t words = graph_.layout().words();
    if (a->generation == graph_.generation()) {
      for (std::size_t i = 0; i < a->transitions.size(); ++i) {
        const std::uint32_t* key = a->key(i, words);
        if (a->overflow[i] == no_state && key != nullptr) store_.prefetch(key, true);
      }
    }
    if (invariant_pending_ && chain_.work() >= invariant_search_.work &&
        store_.space_size() >= invariant_search_.bytes) {
      look_for_invariant();
    }
    if (check_chains_) {
      // The keys were made from the dense words of s, kept since.
      const bool held = a->keyed && a->generation == graph_.generation() && a->parent.size() == words;
      const StoppingChain::Successors successors{a->transitions, a->words.data(), a->overflow,
                                                 held ? a->parent.data() : nullptr};
      if (coverability_ != nullptr) {
        chain_.gather(graph_, net_, s, successors, StoppingChain::unlimited);
      } else {
        chain_.mark_witness_free(graph_, net_, s, successors, a->witness_free);
      }
    }
    return true;
  }

  // Computes the expansion, the successors and their keys of s ahead of
  // its turn.
  void look_ahead(StateIndex s) {
    if (net_.data_module() != nullptr) return;
    const StateIndex firing = current_ != nullptr ? current_->state : no_state;
    Lookahead* a = ready(s);
    if (a == nullptr) {
      a = &spare(s, firing);
      look_ahead(s, *a);
    }
    if (!a->keys_made) key_ahead(*a);
  }

  // Fires edge i of s and stores the successor; target receives the state
  // reached (for a witness, the new state).
  Fired fire(StateIndex s, std::size_t i, StateIndex parent, StateIndex& target,
             ExplorationOutcome& outcome) {
    const std::uint32_t* words = nullptr;
    const std::uint32_t* key = nullptr;
    DataWord data = 0;
    if (current_ != nullptr && current_->state == s && current_->lane_bits == graph_.layout().lane_bits()) {
      if (current_->overflow[i] != no_state) {
        outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, current_->overflow[i]};
        return Fired::stopped;
      }
      words = current_->words.data() + i * graph_.layout().words();
      key = graph_.codec().identity() ? words : current_key(i);
    } else {
      load(s);
      std::uint32_t overflow_place = 0;
      const auto t = static_cast<std::uint32_t>(graph_.edge_label(s, i));
      if (!successor(s, t, overflow_place)) {
        outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, overflow_place};
        return Fired::stopped;
      }
      words = successor_.data();
      key = key_from(words, s, dense_words(s));
      // The action runs after the marking step passed the -b bound.
      if (net_.data_module() != nullptr) data = net_.data_module()->after(t, graph_.data_word(s));
    }
    const bool ahead = words != successor_.data();
    bool summarised = ahead;  // the chain knows the summary of words
    if (coverability_ != nullptr && check_chains_) {
      const CoverabilityPath::Outcome o =
          path_.step(graph_, store_, chain_, s, i, words, key, ahead && chain_.gathered(graph_, s), *coverability_);
      if (o.equal != no_state) {
        target = o.equal;
        graph_.set_edge_target(s, i, o.equal);
        return Fired::old_state;
      }
      if (o.changed) {
        words = path_.words();
        key = nullptr;
        summarised = false;
      }
    }
    const bool witness_free = coverability_ == nullptr && ahead && parent == s &&
                              i < current_->witness_free.size() && current_->witness_free[i] != 0;
    const InsertResult r = insert(parent, words, witness_free, data, key);
    target = r.state;
    graph_.set_edge_target(s, i, r.state);
    switch (r.kind) {
      case InsertKind::old_state: return Fired::old_state;
      case InsertKind::new_state:
        if (check_chains_ && summarised) chain_.stored(graph_, s, i, r.state, words);
        if (invariant_pending_ && graph_.slot_count() >= invariant_search_states) look_for_invariant();
        return Fired::new_state;
      case InsertKind::witness:
        outcome = ExplorationOutcome{OutcomeKind::unbounded, 0, r.state, r.covered};
        return Fired::witness;
      case InsertKind::unset: break;
    }
    outcome = ExplorationOutcome{OutcomeKind::other};
    return Fired::stopped;
  }

  MarkingGraph& graph() { return graph_; }

  // Breadth-first: the state numbers compacted under class inclusion and
  // the components of a completed graph. Then the numbering shown.
  void finish(search::ExplorationResult& r) {
    const bool compact = settings_.class_inclusion && settings_.compact_numbering;
    if (breadth_first_) {
      if (r.root != no_state && compact) {
        renumber_reachable_states(graph_, r.root, r.states, r.transitions, cells_.initial_state_number);
      }
      if (r.outcome.is_completed() && settings_.liveness && !settings_.refined) {
        store_.release_index();
        graph_.release_slack();
        graph::number_components(graph_, r.root, cells_.component_counter);
        if (compact) {
          graph::emit_stored_graph(
              graph_, r.root,
              settings_.depth_first ? graph::WalkOrder::depth_first : graph::WalkOrder::breadth_first,
              graph::NumberStates<MarkingGraph>{&graph_});
        }
      }
    }
    graph_.set_number_by_cursor(settings_.refined || compact);
  }

 private:
  // A positive place invariant shows that the stopping test can never
  // succeed; until then the walks of the parent chains (or, depth-first,
  // the tree's descents) decide it. The search is only worth its cost once
  // the graph has grown large, or once the walks have cost as much as it
  // may, so small graphs never pay for it.
  void look_for_invariant() {
    invariant_pending_ = false;
    try {
      if (!has_positive_place_invariant(net_)) return;
    } catch (const std::bad_alloc&) {
      return;  // no room for the search: the walks go on deciding
    }
    store_.stopping_test_cannot_succeed();
    check_chains_ = false;
    if (breadth_first_ && !settings_.coverability_mode) graph_.drop_links();
  }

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

  // A lookahead of neither state.
  Lookahead& spare(StateIndex keep, StateIndex also_keep) {
    for (Lookahead& a : ahead_) {
      if (a.state != keep && a.state != also_keep) return a;
    }
    return ahead_[0];  // not reached: there are three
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
      keep_parent(s, a);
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
    const std::uint32_t* m = dense_words(s);
    safe_enabled(m, a.transitions);
    const std::size_t n = a.transitions.size();
    a.words.resize(n * words);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t t = static_cast<std::size_t>(a.transitions[k]);
      std::uint32_t* to = a.words.data() + k * words;
      std::copy(m, m + words, to);
      for (std::uint32_t j = safe_mask_begin_[t]; j < safe_mask_begin_[t + 1]; ++j) {
        const SafeMask& mask = safe_masks_[j];
        const std::uint32_t left = to[mask.word] & ~mask.take;
        if ((left & mask.give) != 0) return false;  // two tokens on a place
        to[mask.word] = left | mask.give;
      }
    }
    a.status = ExpansionOutcome{};
    a.overflow.assign(n, no_state);
    a.lane_bits = 1;
    keep_parent(s, a);
    return true;
  }

  // The key of successor i of the state being fired, or none.
  const std::uint32_t* current_key(std::size_t i) {
    const Lookahead& a = *current_;
    const std::uint32_t words = graph_.layout().words();
    if (a.generation != graph_.generation() || !a.keys_made) return nullptr;
    const std::uint32_t* key = a.key(i, words);
    if (key != nullptr || a.parent.size() != words) return key;
    // A word no stored marking held when the key was made.
    return key_from(a.words.data() + i * words, a.state, a.parent.data());
  }

  // The key of the successor m of state parent, whose dense words are
  // parent_dense. A marking with a word that no stored marking holds is
  // new: its words are entered now.
  const std::uint32_t* key_from(const std::uint32_t* m, StateIndex parent, const std::uint32_t* parent_dense) {
    if (graph_.codec().identity()) return m;
    new_key_.resize(graph_.codec().key_words());
    if (!graph_.codec().encode_known(m, parent_dense, graph_.key(parent), new_key_.data())) {
      graph_.new_key(m, parent, parent_dense, new_key_);
    }
    return new_key_.data();
  }

  // Keeps the dense words of s, from which the keys of its successors are made.
  void keep_parent(StateIndex s, Lookahead& a) {
    a.keys_made = false;
    a.parent.clear();
    if (graph_.codec().identity()) return;
    const std::uint32_t* ref = dense_words(s);
    a.parent.assign(ref, ref + graph_.layout().words());
  }

  // The keys of the successors in a, and their index entries loaded.
  void key_ahead(Lookahead& a) {
    const MarkingCodec& codec = graph_.codec();
    const std::uint32_t words = graph_.layout().words();
    const std::size_t n = a.status.status == ExpansionStatus::ok ? a.transitions.size() : 0;
    a.keys_made = true;
    a.generation = graph_.generation();
    a.keyed = !codec.identity();
    if (a.keyed) {
      // Successors differ from s in a few words: the other codes are s's.
      if (a.parent.size() != words) {
        const std::uint32_t* d = dense_words(a.state);
        a.parent.assign(d, d + words);
      }
      const std::uint32_t* ref = a.parent.data();
      const std::uint32_t* ref_key = graph_.key(a.state);
      a.key_words = codec.key_words();
      a.keys.resize(n * a.key_words);
      a.known.assign(n, 0);
      for (std::size_t i = 0; i < n; ++i) {
        if (a.overflow[i] != no_state) continue;
        a.known[i] = codec.encode_known(a.words.data() + i * words, ref, ref_key,
                                        touched_words(static_cast<std::uint32_t>(a.transitions[i])),
                                        a.keys.data() + i * a.key_words);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t* key = a.key(i, words);
      if (a.overflow[i] == no_state && key != nullptr) store_.prefetch(key, false);
    }
  }

  // The words of the current layout that a firing of t can change: those
  // of the places of its effect. The others a successor shares with its
  // parent, codes and all.
  std::span<const std::uint32_t> touched_words(std::uint32_t t) {
    const MarkingLayout& layout = graph_.layout();
    if (touched_lane_bits_ != layout.lane_bits()) {
      touched_lane_bits_ = layout.lane_bits();
      touched_.clear();
      touched_begin_.assign(1, 0);
      for (std::uint32_t u = 0; u < net_.transition_count(); ++u) {
        // Effects come in ascending places, so their words ascend.
        for (const MarkingCell& c : net_.effect(u)) {
          const std::uint32_t word = layout.word_of(static_cast<std::uint32_t>(c.place));
          if (touched_.size() == touched_begin_.back() || touched_.back() != word) touched_.push_back(word);
        }
        touched_begin_.push_back(static_cast<std::uint32_t>(touched_.size()));
      }
    }
    return {touched_.data() + touched_begin_[t], touched_.data() + touched_begin_[t + 1]};
  }

  // The dense words of s, decoded once for all the readers of one state.
  const std::uint32_t* dense_words(StateIndex s) {
    if (graph_.codec().identity()) return graph_.key(s);
    if (decoded_state_ != s || decoded_generation_ != graph_.generation()) {
      decoded_.resize(graph_.layout().words());
      graph_.marking_words(s, decoded_.data());
      decoded_state_ = s;
      decoded_generation_ = graph_.generation();
    }
    return decoded_.data();
  }

  // The transitions enabled in the one-bit marking m, ascending: only
  // those watched on its marked places are tested, each on its input
  // places alone, a word at a time. The first markings are sampled for how often each place
  // is marked, and the transitions are then watched on the places that the
  // fewest of them mark: a place marked nearly everywhere would bring its
  // transitions in at nearly every marking.
  void safe_enabled(const std::uint32_t* m, std::vector<std::int32_t>& out) {
    const MarkingLayout& layout = graph_.layout();
    const bool sampling = sampled_ < watch_samples_final;
    out.clear();
    for (const std::uint32_t t : watch_->unwatched()) out.push_back(static_cast<std::int32_t>(t));
    for (std::uint32_t i = 0; i < layout.words(); ++i) {
      if (sampling) {
        for (std::uint32_t w = m[i]; w != 0; w &= w - 1) ++marked_in_samples_[place_of_bit(i, w)];
      }
      for (std::uint32_t w = m[i] & watch_mask_[i]; w != 0; w &= w - 1) {
        const std::uint32_t p = place_of_bit(i, w);
        for (std::uint32_t k = watch_begin_[p]; k < watch_begin_[p + 1];) {
          const WatchEntry& e = watch_entries_[k];
          if ((m[i] & e.bits) != e.bits) {
            k = e.run_end;  // no transition of the run is enabled
            continue;
          }
          if (needs_hold(e.transition, m)) out.push_back(static_cast<std::int32_t>(e.transition));
          ++k;
        }
      }
    }
    std::sort(out.begin(), out.end());
    if (sampling) {
      ++sampled_;
      if ((sampled_ & (sampled_ - 1)) == 0 && sampled_ >= watch_samples_first) rewatch();
    }
  }

  bool needs_hold(std::uint32_t t, const std::uint32_t* m) const {
    for (std::uint32_t j = need_begin_[t]; j < need_begin_[t + 1]; ++j) {
      if ((m[needs_[j].word] & needs_[j].bits) != needs_[j].bits) return false;
    }
    return true;
  }

  // The place of the lowest set bit of word i of a one-bit marking (place
  // 0 is the top bit of word 0).
  static std::uint32_t place_of_bit(std::uint32_t i, std::uint32_t w) {
    return i * 32 + 31 - static_cast<std::uint32_t>(std::countr_zero(w));
  }

  // Watches each transition on its needed place marked in the fewest
  // sampled markings (then on the one the fewest transitions need).
  void rewatch() {
    const std::uint32_t places = net_.place_count();
    std::vector<std::uint64_t> cost(places);
    for (std::uint32_t p = 0; p < places; ++p) {
      cost[p] = (std::uint64_t{marked_in_samples_[p]} << 32) | net_.needing()[p];
    }
    adapted_watch_.choose(net_, cost);
    watch_ = &adapted_watch_;
    mask_watched_places();
  }

  // The entries of the watched transitions and the mask of their places.
  // A transition's entry holds what it needs in its watched place's word;
  // the entries of a place are ordered by that, so that one failed test
  // passes over all the transitions that need the same there (transitions
  // that serve one resource often need all of its places).
  void mask_watched_places() {
    const MarkingLayout& layout = graph_.layout();
    const std::uint32_t places = net_.place_count();
    watch_mask_.assign(layout.words(), 0);
    watch_begin_.assign(std::size_t{places} + 1, 0);
    watch_entries_.clear();
    for (std::uint32_t p = 0; p < places; ++p) {
      const auto list = watch_->watched_on(p);
      if (!list.empty()) watch_mask_[layout.word_of(p)] |= 1u << layout.shift_of(p);
      const std::size_t first = watch_entries_.size();
      for (const std::uint32_t t : list) {
        std::uint32_t bits = 0;
        for (std::uint32_t j = need_begin_[t]; j < need_begin_[t + 1]; ++j) {
          if (needs_[j].word == layout.word_of(p)) bits |= needs_[j].bits;
        }
        watch_entries_.push_back(WatchEntry{t, bits, 0});
      }
      const auto begin = watch_entries_.begin() + static_cast<std::ptrdiff_t>(first);
      std::sort(begin, watch_entries_.end(), [](const WatchEntry& a, const WatchEntry& b) {
        return a.bits != b.bits ? a.bits < b.bits : a.transition < b.transition;
      });
      const auto end = static_cast<std::uint32_t>(watch_entries_.size());
      for (std::uint32_t k = end; k-- > first;) {
        const bool last = k + 1 == end || watch_entries_[k + 1].bits != watch_entries_[k].bits;
        watch_entries_[k].run_end = last ? k + 1 : watch_entries_[k + 1].run_end;
      }
      watch_begin_[p + 1] = end;
    }
  }

  // Builds the masks of the safe expansion once; false when the net or the
  // expansion rule does not allow it.
  bool safe_masks_ready() {
    if (safe_checked_) return safe_allowed_;
    safe_checked_ = true;
    // One-bit lanes hold no omega, so the coverability expansion fires
    // what the plain one does.
    const bool plain_rule = ((rule_.form == ExpansionForm::reachability && !rule_.priorities &&
                              rule_.multienabledness_limit <= 0 && rule_.enabled_lower_bound <= 0) ||
                             rule_.form == ExpansionForm::coverability) &&
                            !net_.has_stopwatch_conditions();
    if (!plain_rule) return false;
    const MarkingLayout& layout = graph_.layout();
    const std::size_t n = net_.transition_count();
    safe_mask_begin_.assign(1, 0);
    need_begin_.assign(1, 0);
    for (std::uint32_t t = 0; t < n; ++t) {
      const auto inputs = net_.enabling(t);
      for (const PlaceCondition& c : inputs) {
        if (c.bounded || c.lower != 1 || c.consumed > 1) return false;
        // Conditions come in ascending places too.
        const std::uint32_t word = layout.word_of(c.place);
        if (needs_.size() == need_begin_.back() || needs_.back().word != word) {
          needs_.push_back(NeededBits{word, 0});
        }
        needs_.back().bits |= 1u << layout.shift_of(c.place);
      }
      need_begin_.push_back(static_cast<std::uint32_t>(needs_.size()));
      // Effects come in ascending places, so the words they touch ascend.
      for (const MarkingCell& c : net_.effect(t)) {
        const auto p = static_cast<std::uint32_t>(c.place);
        const bool input =
            std::any_of(inputs.begin(), inputs.end(), [&](const PlaceCondition& i) { return i.place == p; });
        if (c.count != 1 && !(c.count == -1 && input)) return false;
        const std::uint32_t word = layout.word_of(p);
        const std::uint32_t bit = 1u << layout.shift_of(p);
        if (safe_masks_.size() == safe_mask_begin_.back() || safe_masks_.back().word != word) {
          safe_masks_.push_back(SafeMask{word, 0, 0});
        }
        (c.count == 1 ? safe_masks_.back().give : safe_masks_.back().take) |= bit;
      }
      safe_mask_begin_.push_back(static_cast<std::uint32_t>(safe_masks_.size()));
    }
    marked_in_samples_.assign(net_.place_count(), 0);
    mask_watched_places();
    safe_allowed_ = true;
    return true;
  }

  void load(StateIndex s) {
    if (dense_state_ == s) return;
    const MarkingLayout& layout = graph_.layout();
    layout.decode(dense_words(s), dense_.data());
    dense_state_ = s;
  }

  // The successor of s (whose counts are in dense_) by t into successor_;
  // false with the place when a count passes -b or the largest count.
  bool successor(StateIndex s, std::uint32_t t, std::uint32_t& overflow_place) {
    const auto effect = net_.effect(t);
    for (;;) {
      const MarkingLayout& layout = graph_.layout();
      const std::uint32_t* from = dense_words(s);
      successor_.assign(from, from + layout.words());
      bool widened = false;
      for (const MarkingCell& c : effect) {
        const auto p = static_cast<std::uint32_t>(c.place);
        if (dense_[p] == omega_count) continue;  // omega whatever the change
        std::int32_t v = 0;
        if (!add_count_bounded(dense_[p], c.count, count_bound_, v)) {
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

  InsertResult insert(StateIndex parent, const std::uint32_t* words, bool witness_free = false,
                      DataWord data = 0, const std::uint32_t* key = nullptr) {
    if (settings_.stopping_test > 0 && coverability_ == nullptr) {
      const StoppingTestContext context{parent, settings_.depth_first};
      return store_.insert_marking(words, parent, &context, witness_free, data, key);
    }
    return store_.insert_marking(words, parent, nullptr, false, data, key);
  }

  const ExplorationNet& net_;
  const ExpansionRule& rule_;
  const ExplorationSettings& settings_;
  ExplorationCells& cells_;
  MarkingStore& store_;
  MarkingGraph& graph_;
  const bool breadth_first_;
  CoverabilityCells* const coverability_;
  // Coverability successors are bounded only by the largest count (-b is
  // checked at the initial marking alone).
  const TokenCount count_bound_ =
      coverability_ != nullptr ? largest_count : successor_count_bound(settings_.marking_bound);
  std::vector<std::int32_t> dense_;
  StateIndex dense_state_ = no_state;
  std::vector<std::uint32_t> successor_;
  std::vector<std::int32_t> transitions_;
  std::vector<std::int32_t> scratch_;
  static constexpr std::uint32_t invariant_search_states = 100000;
  bool invariant_pending_ = false;
  // Breadth-first, the search also runs once the chain walks have read as
  // many words as it may write and the store has grown as large as its
  // table: a small graph then pays for neither.
  const InvariantSearchCost invariant_search_ = positive_invariant_search_cost(net_);
  StoppingChain chain_;
  CoverabilityPath path_;
  std::vector<std::uint32_t> new_key_;
  // Per transition, the words its firing can change, for the lanes of
  // touched_lane_bits_ (0: none listed yet).
  std::vector<std::uint32_t> touched_;
  std::vector<std::uint32_t> touched_begin_;
  std::uint32_t touched_lane_bits_ = 0;
  // The dense words of one state, decoded once for its expansion.
  std::vector<std::uint32_t> decoded_;
  StateIndex decoded_state_ = no_state;
  std::uint64_t decoded_generation_ = 0;
  Lookahead ahead_[3];
  bool check_chains_ = false;
  bool safe_checked_ = false;
  bool safe_allowed_ = false;
  // Per transition, the words its firing changes: the places it empties
  // and those it marks.
  struct SafeMask {
    std::uint32_t word;
    std::uint32_t take;
    std::uint32_t give;
  };
  std::vector<SafeMask> safe_masks_;
  std::vector<std::uint32_t> safe_mask_begin_;
  // Per transition, the places it needs a token on, by word.
  struct NeededBits {
    std::uint32_t word;
    std::uint32_t bits;
  };
  std::vector<NeededBits> needs_;
  std::vector<std::uint32_t> need_begin_;
  // The watch lists of the safe expansion, chosen again after 64, 128,
  // ... sampled markings, up to the last sample.
  static constexpr std::uint32_t watch_samples_first = 64;
  static constexpr std::uint32_t watch_samples_final = 256;
  const WatchLists* watch_ = &net_.watch_lists();
  WatchLists adapted_watch_;
  std::vector<std::uint32_t> marked_in_samples_;
  std::uint32_t sampled_ = 0;
  std::vector<std::uint32_t> watch_mask_;  // per word: the places watched on
  struct WatchEntry {
    std::uint32_t transition;
    std::uint32_t bits;     // what it needs in the watched place's word
    std::uint32_t run_end;  // the entry after the last one that needs the same
  };
  std::vector<WatchEntry> watch_entries_;
  std::vector<std::uint32_t> watch_begin_;  // per place, into watch_entries_
  const Lookahead* current_ = nullptr;
  TimeLimitContext time_;
};

search::SearchSettings search_settings(const ExplorationSettings& settings, ExplorationCells& cells) {
  search::SearchSettings s;
  s.error = cells.error_stream;
  s.stats = settings.stats;
  s.inclusion = settings.class_inclusion;
  s.parents = settings.stopping_test != 0 || settings.coverability_mode;
  return s;
}

// -p explores nothing; a failure while the explorer is made becomes the
// outcome, as any failure of the search does.
template <class Search>
ExplorationResult explore_guarded(const ExplorationNet& net, const ExpansionRule& rule,
                                  const ExplorationSettings& settings, ExplorationCells& cells,
                                  MarkingStore& store, bool breadth_first, CoverabilityCells* coverability,
                                  Search&& search) {
  ExplorationResult r;
  if (!settings.explore) {
    r.outcome = ExplorationOutcome{OutcomeKind::no_reach};
    return r;
  }
  std::optional<Explorer> x;
  try {
    x.emplace(net, rule, settings, cells, store, breadth_first, coverability);
  } catch (...) {
    r.outcome = ExplorationOutcome{OutcomeKind::other};
    x.reset();
  }
  if (!x) {
    store.graph().set_number_by_cursor(settings.refined ||
                                       (settings.class_inclusion && settings.compact_numbering));
    if (settings.stats) graph::erase_progress_line(*cells.error_stream);
    return r;
  }
  search::SearchCells search_cells{cells.progress, cells.store_progress, cells.component_counter};
  return search(*x, search_settings(settings, cells), search_cells);
}

}  // namespace

ExplorationResult build_marking_graph_bfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings, ExplorationCells& cells,
                                          MarkingStore& store) {
  return explore_guarded(net, rule, settings, cells, store, true, nullptr,
                         [](Explorer& x, const search::SearchSettings& s, search::SearchCells& c) {
                           return search::breadth_first_search(x, s, c);
                         });
}

ExplorationResult build_coverability_graph_bfs(const ExplorationNet& net, const ExplorationSettings& settings,
                                               CoverabilityCells& coverability, ExplorationCells& cells,
                                               MarkingStore& store) {
  ExpansionRule rule;
  rule.form = ExpansionForm::coverability;
  ExplorationSettings s = settings;
  s.coverability_mode = true;
  return explore_guarded(net, rule, s, cells, store, true, &coverability,
                         [](Explorer& x, const search::SearchSettings& ss, search::SearchCells& c) {
                           return search::breadth_first_search(x, ss, c);
                         });
}

ExplorationResult build_marking_graph_dfs(const ExplorationNet& net, const ExpansionRule& rule,
                                          const ExplorationSettings& settings, ExplorationCells& cells,
                                          MarkingStore& store) {
  return explore_guarded(net, rule, settings, cells, store, false, nullptr,
                         [&](Explorer& x, const search::SearchSettings& s, search::SearchCells& c) {
                           return search::depth_first_search(x, s, c, settings.liveness);
                         });
}

}  // namespace vesk::marking
