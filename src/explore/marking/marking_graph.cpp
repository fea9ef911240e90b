#include "explore/marking/marking_graph.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::marking {

namespace {

// The dense words of a marking (layout from) in the layout to.
void relane(const MarkingLayout& from, const MarkingLayout& to, const std::uint32_t* old_words,
            std::uint32_t* new_words) {
  if (from.lane_bits() == to.lane_bits()) {
    std::copy_n(old_words, to.words(), new_words);
    return;
  }
  std::fill_n(new_words, to.words(), 0u);
  for (std::uint32_t p = 0; p < to.places(); ++p) to.set(new_words, p, from.get(old_words, p));
}

}  // namespace

void MarkingSlots::compress(std::uint32_t from_states) {
  if (count_ != 0 || compress_) return;
  compress_ = true;
  compress_from_ = from_states;
  if (count_ >= compress_from_) recode(layout_);
}

bool MarkingSlots::compressing(const MarkingLayout& layout) const {
  return compress_ && count_ >= compress_from_ && layout.words() > 2;
}

void MarkingSlots::add(const std::uint32_t* words, DataWord data, const std::uint32_t* key) {
  if (key == nullptr && !codec_.add_words(words)) reshape();
  // Compression starts once the graph has grown: small graphs never pay
  // for it. The codes were given room to grow while the keys were few:
  // later they are made as narrow as they can be.
  const bool starts = codec_.identity() && count_ == compress_from_ && compressing(layout_);
  const bool narrows = !codec_.identity() && count_ == 65536;
  if (starts || narrows) {
    if (starts) {
      recode(layout_);
    } else {
      reshape();
    }
    if (!codec_.add_words(words)) reshape();
    if (key != nullptr) {
      key_.resize(codec_.key_words());
      codec_.encode_known(words, key_.data());
      key = key_.data();
    }
  }
  const std::size_t s = count_;
  slots_words_.resize_for_overwrite((s + 1) * stride());
  ++count_;
  std::uint32_t* at = slot(static_cast<StateIndex>(s));
  for (std::uint32_t i = 0; i < tree_words_; ++i) at[i] = no_state;
  if (data_words_ != 0) {
    at[tree_words_] = static_cast<std::uint32_t>(data);
    at[tree_words_ + 1] = static_cast<std::uint32_t>(data >> 32);
  }
  std::uint32_t* to = at + tree_words_ + data_words_;
  if (key != nullptr) {
    std::copy_n(key, codec_.key_words(), to);
  } else {
    codec_.encode_known(words, to);
  }
  if (tree_words_ != 0) heights_.push_back(0);
}

template <class Rekey>
void MarkingSlots::rebuild_slots(std::uint32_t old_key_words, std::uint32_t tree_words, std::uint32_t key_words,
                                 Rekey&& rekey) {
  const std::uint32_t old_tree_words = tree_words_;
  const std::uint32_t old_stride = tree_words_ + data_words_ + old_key_words;
  const std::uint32_t new_stride = tree_words + data_words_ + key_words;
  std::vector<std::uint32_t> old_slot(old_stride);
  // Moves slot s in place: a growing slot moves towards the end, so slots
  // are moved from the last one; a shrinking one from the first.
  const auto move = [&](std::size_t s) {
    const std::uint32_t* from = slots_words_.data() + s * old_stride;
    std::copy(from, from + old_stride, old_slot.begin());
    std::uint32_t* to = slots_words_.data() + s * new_stride;
    for (std::uint32_t k = 0; k < tree_words; ++k) to[k] = k < old_tree_words ? old_slot[k] : no_state;
    for (std::uint32_t k = 0; k < data_words_; ++k) to[tree_words + k] = old_slot[old_tree_words + k];
    rekey(old_slot.data() + old_tree_words + data_words_, to + tree_words + data_words_);
  };
  if (new_stride >= old_stride) {
    slots_words_.resize_for_overwrite(std::size_t{count_} * new_stride);
    for (std::size_t s = count_; s-- > 0;) move(s);
  } else {
    for (std::size_t s = 0; s < count_; ++s) move(s);
    slots_words_.resize_for_overwrite(std::size_t{count_} * new_stride);
    slots_words_.shrink_to_fit();
  }
  tree_words_ = tree_words;
  // Heights are kept only beside the links.
  if (tree_words == 0) {
    heights_.clear();
  } else if (old_tree_words == 0) {
    heights_.resize(count_, 0);
  }
}

void MarkingSlots::reshape() {
  const MarkingCodec::Shape old = codec_.shape();
  codec_.place(count_);
  rebuild_slots(old.key_words, tree_words_, codec_.key_words(),
                [&](const std::uint32_t* from, std::uint32_t* to) { codec_.rekey(old, from, to); });
  codec_.settle();
  // Compression that no longer pays is given up for the whole construction.
  if (codec_.identity()) compress_ = false;
  ++generation_;
}

void MarkingSlots::widen(std::uint32_t lane_bits) {
  if (lane_bits <= layout_.lane_bits()) return;
  recode(MarkingLayout(layout_.places(), lane_bits));
}

void MarkingSlots::recode(const MarkingLayout& layout) {
  const MarkingLayout old_layout = layout_;
  // The layout's words are new columns: their dictionaries are made from
  // every stored marking before any key is rewritten.
  MarkingCodec codec = compressing(layout) ? MarkingCodec::with_dictionaries(layout.words())
                                           : MarkingCodec(layout.words());
  std::vector<std::uint32_t> old_dense(old_layout.words());
  std::vector<std::uint32_t> new_dense(layout.words());
  if (!codec.identity()) {
    for (StateIndex s = 0; s < count_; ++s) {
      relane(old_layout, layout, marking_words(s, old_dense.data()), new_dense.data());
      codec.add_words(new_dense.data());
    }
    codec.place(count_);
    codec.settle();
    if (codec.identity()) compress_ = false;
  }
  rebuild_slots(codec_.key_words(), tree_words_, codec.key_words(), [&](const std::uint32_t* from, std::uint32_t* to) {
    codec_.decode(from, old_dense.data());
    relane(old_layout, layout, old_dense.data(), new_dense.data());
    codec.encode_known(new_dense.data(), to);
  });
  layout_ = layout;
  codec_ = std::move(codec);
  ++generation_;
}

void MarkingSlots::set_tree_links(bool on) {
  const std::uint32_t words = on ? 2 : 0;
  if (words == tree_words_) return;
  const std::uint32_t key_words = codec_.key_words();
  rebuild_slots(key_words, words, key_words, [&](const std::uint32_t* from, std::uint32_t* to) { std::copy_n(from, key_words, to); });
}

void MarkingSlots::release_tree() { set_tree_links(false); }

void MarkingGraph::marking_cells(State s, SparseMarking& out) const {
  out.clear();
  scratch_.resize(layout().words());
  const std::uint32_t* w = marking_words(s, scratch_.data());
  const MarkingLayout& l = layout();
  for (std::uint32_t p = 0; p < l.places(); ++p) {
    const std::int32_t c = l.get(w, p);
    if (c != 0) out.push_back(MarkingCell{static_cast<PlaceIndex>(p), c});
  }
}

SparseMarking MarkingGraph::marking(State s) const {
  SparseMarking m;
  marking_cells(s, m);
  return m;
}

}  // namespace vesk::marking
