#pragma once
// The graph of one marking-based construction: the graph arena (edges and
// the cells of the searches, passes and walks) with the packed markings as
// its payload.
//
// While the construction runs, each state's payload slot also holds the two
// links of the store's search tree in front of its marking words, so that
// the tree's descent reads a node's links and its key together;
// release_tree() drops them and compacts the slots to the markings alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/marking/marking_codec.hpp"
#include "explore/marking/marking_layout.hpp"
#include "graph/graph_arena.hpp"
#include "graph/mapped_array.hpp"
#include "modules/data_module.hpp"
#include "net/marking.hpp"

namespace vesk::marking {

using StateIndex = graph::StateIndex;
inline constexpr StateIndex no_state = graph::no_state;
inline constexpr StateIndex unexplored_target = graph::unexplored_target;
inline constexpr StateIndex not_fireable_target = graph::not_fireable_target;

class TreeAccess;

// One slot per state: the tree links while the tree lives, then, for the
// data states of a net with a data module, the 64-bit data word, then the
// marking's key: the marking in the current layout (lanes start one bit
// wide and widen when a count needs it), compressed by the codec once the
// construction asks for it (see marking_codec.hpp).
class MarkingSlots {
 public:
  explicit MarkingSlots(std::uint32_t place_count, bool data_states = false)
      : layout_(place_count, 1), codec_(layout_.words()), data_words_(data_states ? 2 : 0) {}
  MarkingSlots(const MarkingSlots&) = delete;
  MarkingSlots& operator=(const MarkingSlots&) = delete;

  // Keeps the markings compressed once from_states states are stored
  // (call while empty). Markings of one or two words stay as they are:
  // their keys could be a word shorter at best, not worth the lookups.
  void compress(std::uint32_t from_states = 65536);

  // words: the dense marking in the current layout; key: its key, when the
  // caller has it in the current generation.
  void add(const std::uint32_t* words, DataWord data = 0, const std::uint32_t* key = nullptr);

  const MarkingLayout& layout() const { return layout_; }
  const MarkingCodec& codec() const { return codec_; }
  // The markings are kept as they are for now, and will be compressed once
  // the graph has grown.
  bool compression_ahead() const {
    return compress_ && codec_.identity() && count_ < compress_from_ && layout_.words() > 2;
  }
  // The stored key of s, codec().key_words() words.
  const std::uint32_t* key(StateIndex s) const { return slot(s) + tree_words_ + data_words_; }
  // The dense words of s: the slot itself while markings are kept as they
  // are (valid until the next state is added), else decoded into scratch
  // (layout().words() words).
  const std::uint32_t* marking_words(StateIndex s, std::uint32_t* scratch) const {
    if (codec_.identity()) return key(s);
    codec_.decode(key(s), scratch);
    return scratch;
  }
  // Writes the key of dense, a marking with a word that no dictionary
  // holds yet (so new), made from that of stored state ref whose dense
  // words are ref_dense: the new words are entered first, and the keys
  // rewritten if a code outgrew its width (then keys may be longer: key is
  // sized after).
  void new_key(const std::uint32_t* dense, StateIndex ref, const std::uint32_t* ref_dense,
               std::vector<std::uint32_t>& key) {
    if (!codec_.add_words(dense, ref_dense)) reshape();
    key.resize(codec_.key_words());
    codec_.encode_known(dense, ref_dense, this->key(ref), key.data());
  }
  // Word i of the dense marking of s.
  std::uint32_t marking_word(StateIndex s, std::uint32_t i) const { return codec_.word(key(s), i); }
  // Advances whenever the stored keys are rewritten (new code widths, wider
  // lanes): keys taken before are stale.
  std::uint64_t generation() const { return generation_; }

  bool data_states() const { return data_words_ != 0; }
  // 0 for a state without data.
  DataWord data_word(StateIndex s) const {
    if (data_words_ == 0) return 0;
    const std::uint32_t* at = slot(s) + tree_words_;
    return DataWord{at[0]} | (DataWord{at[1]} << 32);
  }

  // Re-encodes every stored marking with wider lanes (bits > current).
  void widen(std::uint32_t lane_bits);
  // Drops the search tree's links (in place, so memory never grows meanwhile).
  void release_tree();
  bool has_tree() const { return tree_words_ != 0; }
  // Adds or drops the link words of every slot (a store that keeps its
  // tree aside until it is needed starts without them).
  void set_tree_links(bool on);

  std::uint64_t space_size() const { return slots_words_.bytes() + heights_.bytes() + codec_.bytes(); }
  // Once no state is added any more.
  void release_slack() { slots_words_.release_slack(); }

 private:
  friend class TreeAccess;
  std::uint32_t* slot(StateIndex s) { return slots_words_.data() + std::size_t{s} * stride(); }
  const std::uint32_t* slot(StateIndex s) const { return slots_words_.data() + std::size_t{s} * stride(); }
  std::uint32_t stride() const { return tree_words_ + data_words_ + codec_.key_words(); }
  // Rewrites every slot in place with tree_words link words and keys of
  // key_words words, each new key made from the old one by rekey(old, new).
  template <class Rekey>
  void rebuild_slots(std::uint32_t old_key_words, std::uint32_t tree_words, std::uint32_t key_words, Rekey&& rekey);
  // The codes of a column outgrew its width: every key is rewritten.
  void reshape();
  // Every stored marking in layout (the current one or wider lanes), with
  // new dictionaries when compressing.
  void recode(const MarkingLayout& layout);
  bool compressing(const MarkingLayout& layout) const;

  MarkingLayout layout_;
  MarkingCodec codec_;
  std::uint32_t tree_words_ = 2;  // left and right links while the tree lives
  std::uint32_t data_words_ = 0;  // 2 for data states
  std::uint32_t count_ = 0;
  std::uint64_t generation_ = 0;
  bool compress_ = false;  // asked for, and still paying
  std::uint32_t compress_from_ = 0;
  std::vector<std::uint32_t> key_;  // a key made again after a new shape
  graph::MappedArray<std::uint32_t> slots_words_{true};
  // Tree heights, 0 outside the tree; only while the slots hold links.
  graph::MappedArray<std::uint8_t> heights_;
};

class MarkingGraph : public graph::StateGraph<MarkingSlots> {
 public:
  // data_states: the states are data states (a data word beside each marking).
  MarkingGraph(std::uint32_t place_count, std::uint32_t transition_count, bool data_states = false)
      : StateGraph(transition_count, place_count, data_states) {}

  // ---- markings ---------------------------------------------------------------
  std::uint32_t place_count() const { return layout().places(); }
  const MarkingLayout& layout() const { return payload().layout(); }
  const MarkingCodec& codec() const { return payload().codec(); }
  bool compression_ahead() const { return payload().compression_ahead(); }
  // See MarkingSlots: the dense words of s, the key of s, the generation of keys.
  const std::uint32_t* marking_words(State s, std::uint32_t* scratch) const {
    return payload().marking_words(s, scratch);
  }
  std::uint32_t marking_word(State s, std::uint32_t i) const { return payload().marking_word(s, i); }
  const std::uint32_t* key(State s) const { return payload().key(s); }
  std::uint64_t generation() const { return payload().generation(); }
  void compress(std::uint32_t from_states = 65536) { payload().compress(from_states); }
  void new_key(const std::uint32_t* dense, State ref, const std::uint32_t* ref_dense, std::vector<std::uint32_t>& key) {
    payload().new_key(dense, ref, ref_dense, key);
  }
  std::int32_t marked_count(State s, std::uint32_t place) const {
    return layout().lane(marking_word(s, layout().word_of(place)), place);
  }
  // The marking as (place, count) cells in ascending place order.
  void marking_cells(State s, SparseMarking& out) const;
  SparseMarking marking(State s) const;

  // Appends a state with the given marking (in the current layout) and
  // parent link; its number is the new slot's index. key: the marking's key
  // in the current generation, when the caller has it.
  State add_state(const std::uint32_t* words, State parent, DataWord data = 0,
                  const std::uint32_t* key = nullptr) {
    return StateGraph::add_state(parent, words, data, key);
  }
  bool data_states() const { return payload().data_states(); }
  DataWord data_word(State s) const { return payload().data_word(s); }

  void widen(std::uint32_t lane_bits) { payload().widen(lane_bits); }
  void release_tree() { payload().release_tree(); }
  bool has_tree() const { return payload().has_tree(); }
  void set_tree_links(bool on) { payload().set_tree_links(on); }
  // Returns the unused end of the markings' arena, before the passes over a
  // complete graph.
  void release_slack() { payload().release_slack(); }

 private:
  mutable std::vector<std::uint32_t> scratch_;  // one decoded marking
};

}  // namespace vesk::marking
