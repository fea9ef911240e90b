#include "explore/marking/marking_store.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "net/avl_rebalance.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::marking {

namespace {

// Lanes of a that lie below place p's lane in the same word, or any later word, hold a count.
bool marked_after(const MarkingLayout& layout, const std::uint32_t* a, std::uint32_t word,
                  std::uint32_t shift) {
  if (shift != 0 && (a[word] & ((1u << shift) - 1)) != 0) return true;
  for (std::uint32_t i = word + 1; i < layout.words(); ++i) {
    if (a[i] != 0) return true;
  }
  return false;
}

struct FirstDifference {
  std::uint32_t word;
  std::uint32_t shift;
  std::int32_t a;
  std::int32_t b;
};

// The first lane where a and b differ; false when they are equal.
bool first_difference(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b,
                      FirstDifference& d) {
  for (std::uint32_t i = 0; i < layout.words(); ++i) {
    const std::uint32_t x = a[i] ^ b[i];
    if (x == 0) continue;
    const std::uint32_t bits = layout.lane_bits();
    const std::uint32_t lane = static_cast<std::uint32_t>(std::countl_zero(x)) / bits;
    const std::uint32_t shift = 32 - bits * (lane + 1);
    const std::uint32_t mask = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    d = FirstDifference{i, shift, static_cast<std::int32_t>((a[i] >> shift) & mask),
                        static_cast<std::int32_t>((b[i] >> shift) & mask)};
    return true;
  }
  return false;
}

// Markings are a few words long: an inline loop beats a library call.
bool same_words(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t n) {
  std::uint32_t diff = 0;
  for (std::uint32_t i = 0; i < n; ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

// The order of b against a, given that of a against b.
Order reversed(Order o) { return static_cast<Order>(-static_cast<std::int8_t>(o)); }

// The tree's links as the shared rebalancing rule reads them.
struct TreeNodes {
  using Ref = StateIndex;
  static constexpr Ref nil = no_state;
  MarkingGraph* graph;
  std::uint8_t height(Ref n) const;
  Ref left(Ref n) const;
  Ref right(Ref n) const;
  void set_links(Ref n, Ref l, Ref r, std::uint8_t h);
};

}  // namespace

// Access to the payload's private slots for the tree.
class TreeAccess {
 public:
  static std::uint32_t* slot(MarkingGraph& g, StateIndex s) { return g.payload().slot(s); }
  static const std::uint32_t* slot(const MarkingGraph& g, StateIndex s) { return g.payload().slot(s); }
  static std::uint8_t& height(MarkingGraph& g, StateIndex s) { return g.payload().heights_[s]; }
  static std::uint8_t height(const MarkingGraph& g, StateIndex s) { return g.payload().heights_[s]; }
};

namespace {

std::uint8_t TreeNodes::height(Ref n) const { return n == nil ? 0 : TreeAccess::height(*graph, n); }
TreeNodes::Ref TreeNodes::left(Ref n) const { return TreeAccess::slot(*graph, n)[0]; }
TreeNodes::Ref TreeNodes::right(Ref n) const { return TreeAccess::slot(*graph, n)[1]; }
void TreeNodes::set_links(Ref n, Ref l, Ref r, std::uint8_t h) {
  std::uint32_t* s = TreeAccess::slot(*graph, n);
  s[0] = l;
  s[1] = r;
  TreeAccess::height(*graph, n) = h;
}

}  // namespace

std::uint32_t lane_tops(std::uint32_t lane_bits) {
  switch (lane_bits) {
    case 1: return 0xffffffffu;
    case 2: return 0xaaaaaaaau;
    case 4: return 0x88888888u;
    case 8: return 0x80808080u;
    case 16: return 0x80008000u;
    default: return 0x80000000u;
  }
}

Order plain_order(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b) {
  FirstDifference d;
  if (!first_difference(layout, a, b, d)) return Order::equal;
  if (d.a != 0 && d.b != 0) return d.a < d.b ? Order::less : Order::greater;
  if (d.a == 0) return marked_after(layout, a, d.word, d.shift) ? Order::greater : Order::less;
  return marked_after(layout, b, d.word, d.shift) ? Order::less : Order::greater;
}

Order covering_order(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b) {
  if (!layout.wide()) {
    for (std::uint32_t i = 0; i < layout.words(); ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? Order::less : Order::greater;
    }
    return Order::equal;
  }
  for (std::uint32_t i = 0; i < layout.words(); ++i) {
    if (a[i] == b[i]) continue;
    const auto x = static_cast<std::int32_t>(a[i]);
    const auto y = static_cast<std::int32_t>(b[i]);
    if (x == 0) return Order::less;
    if (y == 0) return Order::greater;
    return x < y ? Order::less : Order::greater;
  }
  return Order::equal;
}

bool covered_by(const MarkingLayout& layout, const std::uint32_t* a, const std::uint32_t* b) {
  if (!layout.wide()) return covered_by_narrow(lane_tops(layout.lane_bits()), layout.words(), a, b);
  for (std::uint32_t i = 0; i < layout.words(); ++i) {
    const auto x = static_cast<std::int32_t>(a[i]);
    const auto y = static_cast<std::int32_t>(b[i]);
    if (x != 0 && (y == 0 || y < x)) return false;
  }
  return true;
}

void MarkingStore::enable_index(IndexUse use) {
  indexed_ = true;
  stopping_test_cannot_succeed_ = use == IndexUse::stopping_test_cannot_succeed;
  if (graph_->slot_count() == 0 && root_ == no_state) {
    deferred_ = true;
    graph_->set_tree_links(false);
  }
  rebuild_index(1024);
}

void MarkingStore::complete_tree() const {
  if (!deferred_ || released_) return;
  MarkingGraph& g = *graph_;
  g.set_tree_links(true);
  if (tree_complete_ == g.slot_count()) return;
  TreeNodes nodes{graph_};
  auto& self = const_cast<MarkingStore&>(*this);
  new_dense_.resize(g.layout().words());
  stored_dense_.resize(g.layout().words());
  for (StateIndex s = tree_complete_; s < g.slot_count(); ++s) {
    const std::uint32_t* words = g.marking_words(s, new_dense_.data());
    store::find_or_insert(
        nodes, self.root_,
        [&](StateIndex at) {
          return store::state_order(g.data_states(), covering_order_, g.data_word(s), g.data_word(at), [&] {
            return covering_order_ ? new_against_stored(words, g.key(s), at) : plain_new_against_stored(words, at);
          });
        },
        [](StateIndex) { return false; },
        [&] {
          nodes.set_links(s, no_state, no_state, 1);
          return s;
        });
  }
  tree_complete_ = g.slot_count();
}

namespace {

// The covering order of a new word y against a stored one x, where they differ.
Order new_against_stored_word(bool wide, std::uint32_t x, std::uint32_t y) {
  if (!wide) return x < y ? Order::greater : Order::less;
  const auto sx = static_cast<std::int32_t>(x);
  const auto sy = static_cast<std::int32_t>(y);
  if (sx == 0) return Order::greater;
  if (sy == 0) return Order::less;
  return sx < sy ? Order::greater : Order::less;
}

// Whether a stored word x is covered by a new one y, lane by lane.
bool word_covered(bool wide, std::uint32_t tops, std::uint32_t x, std::uint32_t y) {
  if (!wide) return covered_by_narrow(tops, 1, &x, &y);
  const auto sx = static_cast<std::int32_t>(x);
  const auto sy = static_cast<std::int32_t>(y);
  return !(sx != 0 && (sy == 0 || sy < sx));
}

}  // namespace

Order MarkingStore::new_against_stored(const std::uint32_t* words, const std::uint32_t* key,
                                       StateIndex at) const {
  const MarkingGraph& g = *graph_;
  const MarkingCodec& codec = g.codec();
  const std::uint32_t n = g.layout().words();
  if (key != nullptr && !codec.identity()) {
    // Only the first column whose codes differ is decoded.
    const std::uint32_t* stored = g.key(at);
    Order o = Order::equal;
    codec.for_each_difference(stored, key, [&](std::uint32_t i) {
      o = new_against_stored_word(g.layout().wide(), codec.word(stored, i), words[i]);
      return false;
    });
    return o;
  }
  if (!g.layout().wide()) {
    // Narrow lanes hold no negative counts: the order is that of the words.
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t stored = g.marking_word(at, i);
      if (stored != words[i]) return stored < words[i] ? Order::greater : Order::less;
    }
    return Order::equal;
  }
  return reversed(covering_order(g.layout(), g.marking_words(at, stored_dense_.data()), words));
}

bool MarkingStore::stored_covered(const std::uint32_t* words, const std::uint32_t* key, StateIndex at) const {
  const MarkingGraph& g = *graph_;
  const MarkingLayout& layout = g.layout();
  const MarkingCodec& codec = g.codec();
  if (key == nullptr || codec.identity()) {
    return covered_by(layout, g.marking_words(at, stored_dense_.data()), words);
  }
  // Columns of equal codes hold equal words: only the others are decoded.
  const std::uint32_t* stored = g.key(at);
  const std::uint32_t tops = layout.wide() ? 0 : lane_tops(layout.lane_bits());
  return codec.for_each_difference(stored, key, [&](std::uint32_t i) {
    return word_covered(layout.wide(), tops, codec.word(stored, i), words[i]);
  });
}

bool MarkingStore::same_marking(const std::uint32_t* words, const std::uint32_t* key, StateIndex at) const {
  const MarkingGraph& g = *graph_;
  if (key != nullptr) return same_words(g.key(at), key, g.codec().key_words());
  return same_words(g.marking_words(at, stored_dense_.data()), words, g.layout().words());
}

Order MarkingStore::plain_new_against_stored(const std::uint32_t* words, StateIndex at) const {
  return plain_order(graph_->layout(), words, graph_->marking_words(at, stored_dense_.data()));
}

std::uint64_t MarkingStore::hash_of(StateIndex s) const { return hash(graph_->key(s), graph_->data_word(s)); }

std::uint64_t MarkingStore::hash(const std::uint32_t* key, DataWord data) const {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  if (data != 0) h = (h ^ data) * 0xff51afd7ed558ccdull;
  const std::uint32_t n = graph_->codec().key_words();
  for (std::uint32_t i = 0; i < n; ++i) {
    h = (h ^ key[i]) * 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  }
  return h ^ (h >> 32);
}

namespace {

constexpr std::uint32_t empty_entry = 0xffffffffu;

}  // namespace

// The index is the largest single array of a run, so it grows in small
// steps and fills up to four fifths: at the peak it holds one to one and a
// half entries per marking (doubling at three quarters left up to three).
// Linear probing over 32-bit entries with hash bits keeps a probe sequence
// that long within a cache line or two.
bool MarkingStore::over_full(std::size_t entries, std::size_t capacity) {
  return entries * 20 > capacity * 17;
}

std::size_t MarkingStore::grown(std::size_t capacity) { return capacity + capacity / 4; }

// Any capacity: the low half of the hash scaled to it.
std::size_t MarkingStore::home(std::uint64_t h) const {
  return static_cast<std::size_t>(((h & 0xffffffffu) * index_.size()) >> 32);
}

std::size_t MarkingStore::next(std::size_t at) const { return at + 1 == index_.size() ? 0 : at + 1; }

// An entry holds the state in its low state_bits_ bits and, above them, the
// top bits of the marking's hash; the bits for states grow with the table.
std::uint32_t MarkingStore::entry_of(std::uint64_t h, StateIndex s) const {
  return state_bits_ >= 32 ? s : (fingerprint(h) << state_bits_) | s;
}

std::uint32_t MarkingStore::fingerprint(std::uint64_t h) const {
  return state_bits_ >= 32 ? 0 : static_cast<std::uint32_t>(h >> 32) >> state_bits_;
}

StateIndex MarkingStore::state_of(std::uint32_t entry) const {
  return state_bits_ >= 32 ? entry : entry & ((1u << state_bits_) - 1);
}

bool MarkingStore::may_hold(std::uint32_t entry, std::uint64_t h) const {
  return state_bits_ >= 32 || (entry >> state_bits_) == fingerprint(h);
}

template <class IsIt>
[[gnu::always_inline]] inline std::size_t MarkingStore::probe(std::uint64_t h, IsIt&& is_it, bool& hit) const {
  hit = false;
  std::size_t at = home(h);
#if defined(__SSE2__)
  // A probe passes several entries at a full table: four are matched at
  // once, against the hash bits and against the empty entry, up to the
  // end of the table.
  if (state_bits_ < 32) {
    const std::uint32_t* entries = index_.data();
    const __m128i want = _mm_set1_epi32(static_cast<int>(fingerprint(h) << state_bits_));
    const __m128i hash_bits = _mm_set1_epi32(static_cast<int>(~((1u << state_bits_) - 1)));
    const __m128i empty = _mm_set1_epi32(static_cast<int>(empty_entry));
    for (; at + 4 <= index_.size(); at += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + at));
      const auto empties =
          static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, empty))));
      auto same = static_cast<std::uint32_t>(
          _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, hash_bits), want))));
      // Only the entries before the first empty one are in the probe.
      if (empties != 0) same &= (1u << std::countr_zero(empties)) - 1;
      for (; same != 0; same &= same - 1) {
        const std::size_t k = at + static_cast<std::size_t>(std::countr_zero(same));
        if (is_it(state_of(entries[k]))) {
          hit = true;
          return k;
        }
      }
      if (empties != 0) return at + static_cast<std::size_t>(std::countr_zero(empties));
    }
    if (at == index_.size()) at = 0;
  }
#endif
  for (;; at = next(at)) {
    const std::uint32_t e = index_[at];
    if (e == empty_entry) return at;
    if (may_hold(e, h) && is_it(state_of(e))) {
      hit = true;
      return at;
    }
  }
}

void MarkingStore::rebuild_index(std::size_t capacity) {
  const MarkingGraph& g = *graph_;
  while (over_full(index_size_, capacity) || capacity <= g.slot_count()) capacity = grown(capacity);
  // The pages of the old table are reused in place: a rebuild then faults
  // in only the pages it adds.
  index_.resize_for_overwrite(capacity);
  std::fill_n(index_.data(), capacity, empty_entry);
  index_generation_ = g.generation();
  state_bits_ = static_cast<std::uint32_t>(std::bit_width(capacity));
  index_size_ = 0;
  // Every entry lands at random: the hashes are taken some states ahead
  // and their entries loaded meanwhile, so that the misses overlap.
  constexpr StateIndex ahead = 16;
  std::uint64_t hashes[ahead];
  const StateIndex n = g.slot_count();
  const auto enter = [&](StateIndex t) {
    // A witness (not stored) is outside the tree; a tree kept aside holds no witness.
    if (!(deferred_ && t >= tree_complete_) && TreeNodes{graph_}.height(t) == 0) return;
    const std::uint64_t h = hashes[t % ahead];
    std::size_t at = home(h);
    while (index_[at] != empty_entry) at = next(at);
    index_[at] = entry_of(h, t);
    ++index_size_;
  };
  for (StateIndex s = 0; s < n; ++s) {
    if (s >= ahead) enter(s - ahead);
    hashes[s % ahead] = hash_of(s);
    __builtin_prefetch(&index_[home(hashes[s % ahead])], 1);
  }
  for (StateIndex t = n > ahead ? n - ahead : 0; t < n; ++t) enter(t);
}

void MarkingStore::prefetch(const std::uint32_t* key, bool second_stage) const {
  if (!indexed_ || index_generation_ != graph_->generation()) return;
  const std::uint64_t h = hash(key, 0);
  const std::uint32_t* entry = &index_[home(h)];
  if (!second_stage) {
    __builtin_prefetch(entry);
  } else if (*entry != empty_entry && may_hold(*entry, h)) {
    __builtin_prefetch(graph_->key(state_of(*entry)));
  }
}

void MarkingStore::sync_index() {
  if (index_generation_ != graph_->generation()) rebuild_index(index_.size());
}

void MarkingStore::index_new_state(StateIndex s) {
  if (index_generation_ != graph_->generation()) {
    rebuild_index(index_.size());  // enters s too
    return;
  }
  const std::uint64_t h = hash_of(s);
  std::size_t at = home(h);
  while (index_[at] != empty_entry) at = next(at);
  index_[at] = entry_of(h, s);
  ++index_size_;
  grow_index();
}

// Inline in the insertion, which runs for every successor.
[[gnu::always_inline]] inline MarkingStore::IndexLookup MarkingStore::look_up(const std::uint32_t* words,
                                                                              const std::uint32_t* key,
                                                                              DataWord data) {
  sync_index();
  const MarkingGraph& g = *graph_;
  const std::uint32_t n = g.codec().key_words();
  IndexLookup found;
  if (key == nullptr) {
    key_.resize(n);
    // A word that no column holds yet: the marking is new.
    if (!g.codec().encode_known(words, key_.data())) return found;
    key = key_.data();
  }
  found.key = key;
  found.hash = hash(key, data);
  bool hit = false;
  found.at = probe(
      found.hash, [&](StateIndex s) { return same_words(g.key(s), key, n) && g.data_word(s) == data; }, hit);
  if (hit) found.state = state_of(index_[found.at]);
  return found;
}

InsertResult MarkingStore::insert_marking(const std::uint32_t* words, StateIndex parent,
                                          const StoppingTestContext* context, bool witness_free,
                                          DataWord data, const std::uint32_t* key) {
  if (!indexed_) {
    // Without an index (or after it was dropped) the tree answers alone.
    complete_tree();
    const InsertResult r = insert_in_tree(words, parent, context, false, data, key);
    if (deferred_) tree_complete_ = graph_->slot_count();
    return r;
  }
  // Breadth-first the stopping test counts the states on the parent chain:
  // a marking without a parent has none.
  const bool chainless = context != nullptr && !context->depth_first && parent == no_state;
  if (context != nullptr && !stopping_test_cannot_succeed_ && !witness_free && !chainless) {
    // Only the tree's descent tells whether, and which, stored state is the
    // witness: the part kept aside is built first, and the tree is complete
    // again after the insertion (a witness stays outside it).
    if (deferred_) {
      covering_order_ = true;
      complete_tree();
    }
    sync_index();
    const InsertResult r = insert_in_tree(words, parent, context, false, data, key);
    if (deferred_) tree_complete_ = graph_->slot_count();
    if (r.kind == InsertKind::new_state) index_new_state(r.state);
    return r;
  }
  const MarkingGraph& g = *graph_;
  const IndexLookup found = look_up(words, key, data);
  key = found.key;
  const std::size_t at = found.at;
  const std::uint64_t h = found.hash;
  if (found.state != no_state) return InsertResult{InsertKind::old_state, found.state, no_state};
  // Not stored: the stopping test cannot succeed, so the descent only places it.
  InsertResult r;
  if (deferred_) {
    covering_order_ = context != nullptr;
    r = InsertResult{InsertKind::new_state, graph_->add_state(words, parent, data, key), no_state};
    ++created_;
  } else {
    r = insert_in_tree(words, parent, context, witness_free, data, key);
  }
  if (r.kind == InsertKind::new_state) {
    if (key != nullptr && index_generation_ == g.generation()) {
      index_[at] = entry_of(h, r.state);
      ++index_size_;
      grow_index();
    } else {
      index_new_state(r.state);
    }
  }
  return r;
}

StateIndex MarkingStore::find_marking(const std::uint32_t* words, const std::uint32_t* key, DataWord data) {
  return look_up(words, key, data).state;
}

void MarkingStore::grow_index() {
  if (over_full(index_size_, index_.size()) || graph_->slot_count() >= index_.size()) {
    rebuild_index(grown(index_.size()));
  }
}

InsertResult MarkingStore::insert_in_tree(const std::uint32_t* words, StateIndex parent,
                                          const StoppingTestContext* context, bool witness_free,
                                          DataWord data, const std::uint32_t* key) {
  MarkingGraph& g = *graph_;
  const MarkingLayout& layout = g.layout();
  const bool data_states = g.data_states();
  TreeNodes nodes{&g};
  stored_dense_.resize(layout.words());
  if (key == nullptr && !g.codec().identity()) {
    // The descent compares keys where it can (a marking with a word no
    // column holds yet has none).
    key_.resize(g.codec().key_words());
    if (g.codec().encode_known(words, key_.data())) key = key_.data();
  }
  const auto make_leaf = [&] {
    const StateIndex s = g.add_state(words, parent, data, key);
    nodes.set_links(s, no_state, no_state, 1);
    return s;
  };

  store::TreeResult<StateIndex> r;
  if (context == nullptr) {
    r = store::find_or_insert(
        nodes, root_,
        [&](StateIndex at) {
          return store::state_order(data_states, false, data, g.data_word(at),
                                    [&] { return plain_new_against_stored(words, at); });
        },
        [](StateIndex) { return false; }, make_leaf);
  } else {
    // A witness-free marking strictly covers no state that the stopping
    // test counts, so the descent only has to place it.
    const bool test_covering = !stopping_test_cannot_succeed_ && !witness_free;
    r = store::find_or_insert(
        nodes, root_,
        [&](StateIndex at) {
          const std::uint32_t* slot = TreeAccess::slot(g, at);
          // The next node is one of the children: start loading both.
          if (slot[0] != no_state) __builtin_prefetch(TreeAccess::slot(g, slot[0]));
          if (slot[1] != no_state) __builtin_prefetch(TreeAccess::slot(g, slot[1]));
          return store::state_order(data_states, true, data, g.data_word(at),
                                    [&] { return new_against_stored(words, key, at); });
        },
        [&](StateIndex at) {
          // Data states of one marking are ordered by their words, so the
          // cover must be strict on the markings themselves.
          return test_covering && stored_covered(words, key, at) &&
                 !(data_states && same_marking(words, key, at)) &&
                 store::counts_for_stopping(g, at, context->parent, context->depth_first);
        },
        make_leaf);
  }

  switch (r.answer) {
    case store::TreeAnswer::inserted:
      ++created_;
      return InsertResult{InsertKind::new_state, r.node, no_state};
    case store::TreeAnswer::witness:
      return InsertResult{InsertKind::witness, g.add_state(words, context->parent, data, key), r.node};
    case store::TreeAnswer::found: break;
  }
  return InsertResult{InsertKind::old_state, r.node, no_state};
}

bool MarkingStore::isavl() const {
  if (released_) return true;
  complete_tree();
  TreeNodes nodes{graph_};
  return is_avl(nodes, root_);
}

StateIndex MarkingStore::root() const {
  complete_tree();
  return root_;
}
StateIndex MarkingStore::left(StateIndex s) const {
  complete_tree();
  return TreeNodes{graph_}.left(s);
}
StateIndex MarkingStore::right(StateIndex s) const {
  complete_tree();
  return TreeNodes{graph_}.right(s);
}
std::uint8_t MarkingStore::height(StateIndex s) const {
  complete_tree();
  return TreeNodes{graph_}.height(s);
}

void MarkingStore::release_index() {
  indexed_ = false;
  index_.clear();
  index_size_ = 0;
}

void MarkingStore::release() {
  released_ = true;
  graph_->release_tree();
  root_ = no_state;
  index_.clear();
  index_size_ = 0;
}

}  // namespace vesk::marking
