#pragma once
// The balanced search tree behind the name dictionary of a net under
// construction and the identifier dictionary of the PNML reader.
//
// Keys are byte strings in unsigned byte order, a name before its
// extensions. Every entry lives in a deque owned by the tree, so a reference
// to an entry stays valid for the tree's whole life (also when the tree is
// moved); tree node i holds entry i. Insertion rotates exactly as the
// marking and class stores do (avl_rebalance.hpp), so the shapes (root,
// heights) are the ones a path-copying AVL tree would have. A key that is
// already present changes nothing, the root included.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/avl_rebalance.hpp"

namespace vesk {

// Unsigned byte-wise order; a proper prefix comes first.
inline std::strong_ordering compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x <=> y;
  }
  return a.size() <=> b.size();
}

// KeyOf is a callable type: std::string_view KeyOf{}(const Entry&).
template <class Entry, class KeyOf>
class NameTree {
 public:
  using Ref = AvlNodes::Ref;
  static constexpr Ref nil = AvlNodes::nil;

  NameTree() = default;
  NameTree(NameTree&&) noexcept = default;
  NameTree& operator=(NameTree&&) noexcept = default;
  // Entries may hold references to each other; an implicit copy would keep
  // them pointing into the original, so copies are explicit (copy_tree).
  NameTree(const NameTree&) = delete;
  NameTree& operator=(const NameTree&) = delete;

  struct Found {
    Entry* entry;
    bool created;
  };

  // The entry of that key, or a new one built by make() (which must give the
  // entry its key) when the key is absent.
  template <class Make>
  Found find_or_add(std::string_view key, Make&& make) {
    auto step = [&](Ref at) {
      const auto order = compare_names(key, KeyOf{}(entries_[at]));
      if (order == 0) return AvlStep::stop;
      return order < 0 ? AvlStep::left : AvlStep::right;
    };
    auto make_node = [&] {
      entries_.push_back(make());
      return links_.add_leaf();
    };
    const auto result = avl_insert(links_, root_, step, make_node);
    root_ = result.root;
    return Found{&entries_[result.node], result.inserted};
  }

  Entry* find(std::string_view key) { return const_cast<Entry*>(std::as_const(*this).find(key)); }
  const Entry* find(std::string_view key) const {
    Ref at = root_;
    while (at != nil) {
      const auto order = compare_names(key, KeyOf{}(entries_[at]));
      if (order == 0) return &entries_[at];
      at = order < 0 ? links_.left(at) : links_.right(at);
    }
    return nullptr;
  }

  // Visits every entry in ascending key order; iterative. The visit may
  // change entries but must not insert into this same tree.
  template <class Visit>
  void for_each_ascending(Visit&& visit) {
    visit_in_order(*this, visit);
  }
  template <class Visit>
  void for_each_ascending(Visit&& visit) const {
    visit_in_order(*this, visit);
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Shape, for checks and for copies that keep it.
  Ref root() const { return root_; }
  Ref left(Ref n) const { return links_.left(n); }
  Ref right(Ref n) const { return links_.right(n); }
  std::uint8_t height(Ref n) const { return links_.height(n); }
  Entry& entry(Ref n) { return entries_[n]; }
  const Entry& entry(Ref n) const { return entries_[n]; }
  bool is_balanced() const { return is_avl(links_, root_); }

  // A tree of the same shape whose entry i is copy_entry(entry i).
  template <class CopyEntry>
  NameTree copy_tree(CopyEntry&& copy_entry) const {
    NameTree copy;
    for (const Entry& e : entries_) copy.entries_.push_back(copy_entry(e));
    copy.links_ = links_;
    copy.root_ = root_;
    return copy;
  }

 private:
  template <class Self, class Visit>
  static void visit_in_order(Self& self, Visit& visit) {
    std::vector<Ref> pending;
    Ref at = self.root_;
    while (at != nil || !pending.empty()) {
      while (at != nil) {
        pending.push_back(at);
        at = self.links_.left(at);
      }
      at = pending.back();
      pending.pop_back();
      visit(self.entries_[at]);
      at = self.links_.right(at);
    }
  }

  std::deque<Entry> entries_;
  AvlNodes links_;
  Ref root_ = nil;
};

// The PNML reader's map from element identifiers to values.
template <class Value>
struct IdEntry {
  Value value;
  std::string key;
};

template <class Value>
struct IdEntryKey {
  std::string_view operator()(const IdEntry<Value>& e) const { return e.key; }
};

template <class Value>
class IdDictionary {
 public:
  // The value stored under key: the given one when the key was absent (it is
  // inserted), else the one already there (nothing changes).
  const Value& insert_name(std::string_view key, Value value) {
    return tree_.find_or_add(key,
                             [&] {
                               return IdEntry<Value>{std::move(value), std::string(key)};
                             })
        .entry->value;
  }
  const Value* find(std::string_view key) const {
    const IdEntry<Value>* e = tree_.find(key);
    return e == nullptr ? nullptr : &e->value;
  }
  const NameTree<IdEntry<Value>, IdEntryKey<Value>>& tree() const { return tree_; }

 private:
  NameTree<IdEntry<Value>, IdEntryKey<Value>> tree_;
};

// The label table of the places or of the transitions of the analysed net:
// label strings in quoted form, and per node the position of its label among
// them, -1 for an unlabelled node.
struct LabelTable {
  std::vector<std::string> strings;
  std::vector<std::int32_t> indices;
  friend bool operator==(const LabelTable&, const LabelTable&) = default;
};

// Mode 0: one string per node ("{}" for none), index i or -1. Any other mode:
// the distinct labels in order of first occurrence, each node pointing at its
// own. `labels` are the nodes' plain labels, "" for none.
LabelTable build_label_table(const std::vector<std::string>& labels, std::int32_t mode);

// Appends name unless an equal string is already in the list.
void add_name_unless_present(std::vector<std::string>& list, std::string_view name);

}  // namespace vesk
