#pragma once
// The class store of one class construction: a balanced search tree of
// markings, each marking node holding a balanced tree of the classes with
// that marking, ordered by their packed domains. Both trees live in arenas
// beside the class graph and are relinked in place with the shared
// rebalancing rule, so their shapes are those of the persistent original:
// the marking tree's shape decides which witnesses the stopping test finds,
// and the in-order sweep of a class tree decides which including class
// stands for a new one under inclusion.
//
// An insertion answers with a value: the class added, the stored class that
// stands for the candidate (equal, or including it under inclusion), or a
// stopping-test witness. An answer other than `added` leaves both trees as
// they were (a subsumption never happens without an addition).
//
// `Domains` supplies the domain form of the construction:
//   static int order(const PackedDomain& stored, const PackedDomain& candidate)
//     -1, 0 or 1: the stored domain before, equal to, or after the candidate;
//   static bool includes(const PackedDomain& outer, const PackedDomain& inner);
// when a stored class's domain is not its packed firing domain,
//   static PackedDomain stored(const ClassGraph& g, ClassIndex s);
// and, optionally, a summary that inclusion can only keep or grow:
//   static std::uint64_t signature(const PackedDomain& d)
//     includes(outer, inner) implies no bit of outer's outside inner's.
// With a signature the inclusion sweep reads the store's inclusion lists in
// place of the class tree, with the same answer; without one (the
// polyhedra, whose library sees every comparison) it walks the tree.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/classes/class_graph.hpp"
#include "explore/classes/inclusion_lists.hpp"
#include "explore/store/hash_slots.hpp"
#include "explore/store/marking_tree.hpp"
#include "graph/mapped_array.hpp"
#include "net/avl_rebalance.hpp"
#include "net/marking.hpp"

namespace vesk::classes {

enum class ClassInsertKind : std::uint8_t { added, existing, witness };

struct ClassInsertResult {
  ClassInsertKind kind = ClassInsertKind::added;
  // added: the new class; existing: the live stored class; witness: the
  // record built for the covering candidate (in the graph, not in the trees).
  ClassIndex state = no_class;
  // witness: the stored class whose marking the candidate strictly covers.
  ClassIndex covered = no_class;
};

struct ClassStoreSettings {
  bool inclusion = false;      // classes compared by inclusion (-M, -incl)
  bool stopping_test = false;  // -s above 0: covering order and witnesses
  bool depth_first = false;    // the ancestor rule of the stopping test
  // Without inclusion an index of the domains' words finds equal classes;
  // domains whose words do not decide equality go without it.
  bool domain_index = true;
  // Nothing but the insertions will look at the trees (no -U/-A refinement
  // or rebuild follows): without a stopping test and without inclusion their
  // shapes then decide nothing, and markings and classes are found by hash
  // alone, with no tree built.
  bool trees_unobserved = false;
};

// A candidate class: its marking and packed domain. `transitions` and
// `labels` are read only when the marking is new (they then become the
// marking node's shared lists).
struct ClassCandidate {
  SparseMarkingView marking;
  DataWord data = 0;  // in a graph of data states
  std::uint32_t hash = 0;
  std::span<const std::int32_t> bounds;
  std::span<const std::int32_t> keys;
  std::span<const std::int32_t> transitions;
  std::span<const std::int32_t> labels;
};

template <class Domains>
PackedDomain stored_domain(const ClassGraph& g, ClassIndex s) {
  if constexpr (requires { Domains::stored(g, s); }) {
    return Domains::stored(g, s);
  } else {
    return g.domain(s);
  }
}

// The order of the marking tree without the stopping test: the first
// differing (place, count) pair decides, the smaller place being the smaller
// marking, then the smaller count; a proper prefix is the smaller.
MarkingOrder compare_pair_order(SparseMarkingView stored, SparseMarkingView candidate);

using store::HashSlots;

// The class trees' nodes, node i standing for class i. The hash sits beside
// the links so that a descent step reads one node (the store's hot loop is
// bound by these reads).
class ClassTreeNodes {
 public:
  using Ref = std::uint32_t;
  static constexpr Ref nil = 0xffffffffu;

  Ref add_leaf(std::uint32_t hash) {
    nodes_.push_back(Node{nil, nil, hash, 1});
    return static_cast<Ref>(nodes_.size() - 1);
  }
  std::uint8_t height(Ref n) const { return n == nil ? 0 : nodes_[n].height; }
  Ref left(Ref n) const { return nodes_[n].left; }
  Ref right(Ref n) const { return nodes_[n].right; }
  std::uint32_t hash(Ref n) const { return nodes_[n].hash; }
  void set_links(Ref n, Ref l, Ref r, std::uint8_t h) {
    nodes_[n].left = l;
    nodes_[n].right = r;
    nodes_[n].height = h;
  }
  std::size_t bytes() const { return nodes_.bytes(); }
  void clear() { nodes_.clear(); }

 private:
  struct Node {
    Ref left;
    Ref right;
    std::uint32_t hash;
    std::uint32_t height;
  };
  graph::MappedArray<Node> nodes_{true};
};

template <class Domains>
class ClassStore {
 public:
  ClassStore(ClassGraph& graph, const ClassStoreSettings& settings)
      : graph_(&graph),
        settings_(settings),
        indexed_(!settings.inclusion && settings.domain_index),
        markings_hashed_(settings.trees_unobserved && !settings.stopping_test),
        hashed_(indexed_ && markings_hashed_) {}

  ClassInsertResult insert_class(const ClassCandidate& c, ClassIndex parent) {
    return insert_class(c, parent, settings_.inclusion);
  }
  // The same, comparing by equality alone when `by_inclusion` is false (the
  // class refinement's pieces, which their own class includes).
  ClassInsertResult insert_class(const ClassCandidate& c, ClassIndex parent, bool by_inclusion);

  // The balanced-tree invariant of both levels.
  bool isavl() const;
  std::uint64_t space_size() const {
    return sizeof(*this) + marking_nodes_.bytes() + class_nodes_.bytes() + class_roots_.bytes() +
           index_.bytes() + marking_index_.bytes() + lists_.bytes() + graph_->space_size();
  }
  // Drops the trees; the classes stay in the graph.
  void release() {
    released_ = true;
    marking_nodes_.clear();
    class_nodes_.clear();
    class_roots_.clear();
    index_.clear();
    marking_index_.clear();
    lists_.clear();
    root_ = AvlNodes::nil;
  }

  // Empties both trees and enters the given stored classes again, in their
  // order, as they stand: no class is created and none is compared by
  // inclusion (the class refinement's rebuild).
  void reenter_classes(std::span<const ClassIndex> classes);

  // The id of the last class record created (-1 before the first).
  std::int32_t creation_counter() const { return creation_counter_; }
  std::uint64_t marking_counter() const { return marking_counter_; }
  std::int32_t subsumed_counter() const { return subsumed_counter_; }
  // Set when the inclusion sweep found an inclusion, either way.
  bool changed() const { return changed_; }
  ClassGraph& graph() { return *graph_; }
  const ClassGraph& graph() const { return *graph_; }

 private:
  bool is_ancestor(ClassIndex r, ClassIndex parent) const;
  ClassIndex new_marking_node(const ClassCandidate& c, ClassIndex parent);
  ClassIndex new_class(MarkingNode m, const ClassCandidate& c, ClassIndex parent);
  ClassInsertResult insert_in_class_tree(MarkingNode m, const ClassCandidate& c, ClassIndex parent,
                                         bool by_inclusion);
  // Under inclusion: a stored class including the candidate (no_class when
  // none); otherwise fills included_ with the classes the candidate includes.
  ClassIndex sweep_included_classes(ClassIndex root, const PackedDomain& candidate);
  // The same answer from m's inclusion list; included_at_ receives the
  // list positions of included_, ascending.
  ClassIndex sweep_listed_classes(MarkingNode m, const PackedDomain& candidate, std::uint64_t signature);

  // The inclusion lists hold the live classes of every class tree while the
  // store compares by inclusion and its trees are those its insertions made.
  static constexpr bool signed_domains = requires(const PackedDomain& d) { Domains::signature(d); };
  bool listing() const { return signed_domains && settings_.inclusion && !lists_stale_; }
  static std::uint64_t signature_of(const PackedDomain& d) {
    if constexpr (signed_domains) {
      return Domains::signature(d);
    } else {
      return 0;
    }
  }
  // Lists the live classes of every class tree again (after a re-entry).
  void relist_classes();
  // Lists the class that starts the tree of a new marking node.
  void list_first_class(MarkingNode m, ClassIndex s, const ClassCandidate& c) {
    if (listing()) lists_.add(m, s, signature_of(PackedDomain{c.hash, c.bounds, c.keys, c.transitions}));
  }

  ClassGraph* graph_;
  ClassStoreSettings settings_;
  AvlNodes marking_nodes_;                            // node i: marking node i
  ClassTreeNodes class_nodes_;                        // node i: class i
  graph::MappedArray<ClassIndex> class_roots_{true};  // per marking node
  AvlNodes::Ref root_ = AvlNodes::nil;
  std::int32_t creation_counter_ = -1;
  std::uint64_t marking_counter_ = 0;
  std::int32_t subsumed_counter_ = 0;
  bool changed_ = false;
  bool released_ = false;
  std::vector<ClassIndex> sweep_stack_;
  std::vector<ClassIndex> included_;
  InclusionLists lists_;
  bool lists_stale_ = false;
  std::vector<std::uint32_t> included_at_;

  // Without inclusion the class trees are only searched for an equal class,
  // which this index finds in a probe or two; the trees are still built
  // (their roots are what the stopping test looks at), by the insertions of
  // new classes alone.
  std::uint64_t index_key(MarkingNode m, std::uint32_t hash, std::span<const std::int32_t> bounds,
                          std::span<const std::int32_t> keys) const;
  ClassIndex find_indexed(MarkingNode m, const ClassCandidate& c, std::uint64_t key) const;
  void add_indexed(ClassIndex s, std::uint64_t key) { index_.add(key, s); }
  bool indexed_ = false;
  HashSlots index_;

  // Without a stopping test the markings are found by the hash of their
  // cells (and data word), with no tree of markings; without inclusion too,
  // the classes by that hash and their domain's words, so that both slots
  // are loaded before either is read, with no class trees.
  ClassInsertResult insert_hashed(const ClassCandidate& c, ClassIndex parent, bool by_inclusion);
  bool markings_hashed_ = false;
  bool hashed_ = false;
  HashSlots marking_index_;
};

// ---------------------------------------------------------------------------

template <class Domains>
bool ClassStore<Domains>::is_ancestor(ClassIndex r, ClassIndex parent) const {
  const ClassGraph& g = *graph_;
  if (settings_.depth_first) return g.link(r) != no_class || g.number(r) == 0;
  for (ClassIndex c = parent; c != no_class; c = g.link(c)) {
    if (c == r) return true;
    if (g.number(c) <= 0) break;
  }
  return false;
}

template <class Domains>
ClassIndex ClassStore<Domains>::new_class(MarkingNode m, const ClassCandidate& c, ClassIndex parent) {
  creation_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(creation_counter_) + 1u);
  const ClassIndex s = graph_->add_class(creation_counter_, parent, m, c.hash, c.bounds, c.keys);
  if (!hashed_ && class_nodes_.add_leaf(c.hash) != s) {
    throw InternalError("class tree out of step, please report it");
  }
  return s;
}

template <class Domains>
ClassIndex ClassStore<Domains>::new_marking_node(const ClassCandidate& c, ClassIndex parent) {
  const MarkingNode m = graph_->add_marking(c.marking, c.transitions, c.labels, c.data);
  if (marking_nodes_.add_leaf() != m) throw InternalError("marking tree out of step, please report it");
  class_roots_.push_back(AvlNodes::nil);
  const ClassIndex s = new_class(m, c, parent);
  class_roots_[m] = s;
  if (indexed_) add_indexed(s, index_key(m, c.hash, c.bounds, c.keys));
  list_first_class(m, s, c);
  return s;
}

template <class Domains>
ClassIndex ClassStore<Domains>::sweep_included_classes(ClassIndex root, const PackedDomain& candidate) {
  included_.clear();
  sweep_stack_.clear();
  bool may_be_included = true;
  ClassIndex at = root;
  while (at != ClassTreeNodes::nil || !sweep_stack_.empty()) {
    while (at != ClassTreeNodes::nil) {
      sweep_stack_.push_back(at);
      at = class_nodes_.left(at);
    }
    const ClassIndex s = sweep_stack_.back();
    sweep_stack_.pop_back();
    at = class_nodes_.right(s);
    if (graph_->status(s) == ClassStatus::subsumed) continue;
    const PackedDomain d = stored_domain<Domains>(*graph_, s);
    if (may_be_included && Domains::includes(d, candidate)) {
      changed_ = true;
      return s;
    }
    if (Domains::includes(candidate, d)) {
      may_be_included = false;
      included_.push_back(s);
    }
  }
  return no_class;
}

template <class Domains>
ClassIndex ClassStore<Domains>::sweep_listed_classes(MarkingNode m, const PackedDomain& candidate,
                                                     std::uint64_t signature) {
  included_.clear();
  included_at_.clear();
  const std::span<const std::uint64_t> signatures = lists_.signatures(m);
  const std::span<const ClassIndex> members = lists_.classes(m);
  ClassIndex including = no_class;
  for (std::size_t p = 0; p < signatures.size(); ++p) {
    const std::uint64_t stored = signatures[p];
    const bool may_include = (stored & ~signature) == 0;
    const bool may_be_included = (signature & ~stored) == 0;
    if (!may_include && !may_be_included) continue;
    const ClassIndex s = members[p];
    const PackedDomain d = stored_domain<Domains>(*graph_, s);
    if (may_include && Domains::includes(d, candidate) &&
        (including == no_class || Domains::order(d, stored_domain<Domains>(*graph_, including)) < 0)) {
      including = s;
    }
    if (may_be_included && Domains::includes(candidate, d)) {
      included_.push_back(s);
      included_at_.push_back(static_cast<std::uint32_t>(p));
    }
  }
  if (including == no_class) return no_class;
  // The tree's sweep meets the classes in its order and stops at the first
  // including one, unless a class that the candidate includes came before.
  const PackedDomain first = stored_domain<Domains>(*graph_, including);
  for (const ClassIndex s : included_) {
    if (Domains::order(stored_domain<Domains>(*graph_, s), first) < 0) return no_class;
  }
  included_.clear();
  included_at_.clear();
  changed_ = true;
  return including;
}

template <class Domains>
void ClassStore<Domains>::relist_classes() {
  lists_.clear();
  lists_stale_ = false;
  for (MarkingNode m = 0; m < class_roots_.size(); ++m) {
    sweep_stack_.clear();
    if (class_roots_[m] != ClassTreeNodes::nil) sweep_stack_.push_back(class_roots_[m]);
    while (!sweep_stack_.empty()) {
      const ClassIndex s = sweep_stack_.back();
      sweep_stack_.pop_back();
      if (class_nodes_.left(s) != ClassTreeNodes::nil) sweep_stack_.push_back(class_nodes_.left(s));
      if (class_nodes_.right(s) != ClassTreeNodes::nil) sweep_stack_.push_back(class_nodes_.right(s));
      if (graph_->status(s) != ClassStatus::subsumed) {
        lists_.add(m, s, signature_of(stored_domain<Domains>(*graph_, s)));
      }
    }
  }
}

template <class Domains>
ClassInsertResult ClassStore<Domains>::insert_in_class_tree(MarkingNode m, const ClassCandidate& c,
                                                            ClassIndex parent, bool by_inclusion) {
  PackedDomain candidate{c.hash, c.bounds, c.keys, graph_->transitions_of(m)};
  const std::uint64_t signature = by_inclusion || listing() ? signature_of(candidate) : 0;
  std::uint64_t key = 0;
  if (indexed_) {
    key = index_key(m, c.hash, c.bounds, c.keys);
    const ClassIndex stored = find_indexed(m, c, key);
    if (stored != no_class) return {ClassInsertKind::existing, stored};
  }
  const ClassIndex root = class_roots_[m];
  ClassIndex found = no_class;
  const auto step = [&](ClassTreeNodes::Ref s) {
    // Hashes order first, as signed words.
    const auto stored_hash = static_cast<std::int32_t>(class_nodes_.hash(s));
    const auto candidate_hash = static_cast<std::int32_t>(c.hash);
    if (stored_hash != candidate_hash) return stored_hash < candidate_hash ? AvlStep::right : AvlStep::left;
    const int o = Domains::order(stored_domain<Domains>(*graph_, s), candidate);
    if (o == 0) {
      found = s;
      return AvlStep::stop;
    }
    return o < 0 ? AvlStep::right : AvlStep::left;
  };
  if (by_inclusion) {
    // The sweep runs only when no equal class is stored: find first.
    for (ClassIndex at = root; at != ClassTreeNodes::nil;) {
      const AvlStep s = step(at);
      if (s == AvlStep::stop) return {ClassInsertKind::existing, graph_->live_class(found)};
      at = s == AvlStep::right ? class_nodes_.right(at) : class_nodes_.left(at);
    }
    const bool lists = signed_domains && settings_.inclusion;
    if (lists && lists_stale_) relist_classes();
    const ClassIndex including =
        lists ? sweep_listed_classes(m, candidate, signature) : sweep_included_classes(root, candidate);
    if (including != no_class) {
      // The candidate consumed its id although it is not stored.
      creation_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(creation_counter_) + 1u);
      return {ClassInsertKind::existing, including};
    }
  }
  ClassIndex created = no_class;
  const AvlInsertResult<ClassTreeNodes::Ref> r = avl_insert(class_nodes_, root, step, [&] {
    created = new_class(m, c, parent);
    return created;
  });
  if (!r.inserted) return {ClassInsertKind::existing, graph_->live_class(found)};
  class_roots_[m] = r.root;
  if (indexed_) add_indexed(created, key);
  for (const ClassIndex s : included_) {
    graph_->set_subsumed(s, created);
    changed_ = true;
    subsumed_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(subsumed_counter_) + 1u);
  }
  if (listing()) {
    // From the last position, so that the entries still to remove stay put.
    for (std::size_t i = included_at_.size(); i-- > 0;) lists_.remove(m, included_at_[i]);
    lists_.add(m, created, signature);
  }
  included_.clear();
  included_at_.clear();
  return {ClassInsertKind::added, created};
}

template <class Domains>
ClassInsertResult ClassStore<Domains>::insert_class(const ClassCandidate& c, ClassIndex parent,
                                                    bool by_inclusion) {
  if (markings_hashed_) {
    if (hashed_ && by_inclusion) {
      throw InternalError("inclusion asked of a class store without trees, please report it");
    }
    return insert_hashed(c, parent, by_inclusion);
  }
  MarkingNode found = no_marking;
  ClassIndex covered = no_class;
  const bool data_states = graph_->data_states();
  // The data-state order of a stored state against the candidate; the
  // stopping test looks at the markings alone: a candidate covers a stored
  // state only when its marking is strictly larger.
  const auto step = [&](AvlNodes::Ref node) {
    const SparseMarkingView stored = graph_->marking_of(node);
    bool strictly_covered = false;
    const MarkingOrder o =
        store::state_order(data_states, settings_.stopping_test, graph_->data_word_of(node), c.data, [&] {
          if (!settings_.stopping_test) return compare_pair_order(stored, c.marking);
          const MarkingComparison mc = compare_markings(stored, c.marking);
          strictly_covered = mc.covered && mc.order == MarkingOrder::less;
          return mc.order;
        });
    if (o == MarkingOrder::equal) {
      found = node;
      return AvlStep::stop;
    }
    if (o == MarkingOrder::greater) return AvlStep::left;
    if (strictly_covered && is_ancestor(class_roots_[node], parent)) {
      covered = class_roots_[node];
      return AvlStep::stop;
    }
    return AvlStep::right;
  };
  ClassIndex created = no_class;
  const AvlInsertResult<AvlNodes::Ref> r = avl_insert(marking_nodes_, root_, step, [&] {
    created = new_marking_node(c, parent);
    return graph_->marking_node(created);
  });
  if (r.inserted) {
    root_ = r.root;
    ++marking_counter_;
    return {ClassInsertKind::added, created};
  }
  if (covered != no_class) {
    // The covering candidate is numbered and kept in the graph, outside the trees.
    const MarkingNode m = graph_->add_marking(c.marking, c.transitions, c.labels, c.data);
    marking_nodes_.add_leaf();
    class_roots_.push_back(AvlNodes::nil);
    const ClassIndex w = new_class(m, c, parent);
    return {ClassInsertKind::witness, w, covered};
  }
  return insert_in_class_tree(found, c, parent, by_inclusion);
}

template <class Domains>
void ClassStore<Domains>::reenter_classes(std::span<const ClassIndex> classes) {
  if (markings_hashed_) throw InternalError("a class store without trees entered again, please report it");
  included_.clear();
  included_at_.clear();
  // Listed again only if an insertion by inclusion comes.
  lists_.clear();
  lists_stale_ = true;
  for (std::size_t i = 0; i < marking_nodes_.size(); ++i) {
    marking_nodes_.set_links(static_cast<AvlNodes::Ref>(i), AvlNodes::nil, AvlNodes::nil, 1);
  }
  for (ClassIndex s = 0; s < graph_->slot_count(); ++s)
    class_nodes_.set_links(s, ClassTreeNodes::nil, ClassTreeNodes::nil, 1);
  std::fill(class_roots_.data(), class_roots_.data() + class_roots_.size(), ClassTreeNodes::nil);
  root_ = AvlNodes::nil;
  index_.reset();
  for (const ClassIndex s : classes) {
    const MarkingNode m = graph_->marking_node(s);
    const SparseMarkingView marking = graph_->marking_of(m);
    const DataWord data = graph_->data_word_of(m);
    // The order of insert_class.
    const auto marking_step = [&](AvlNodes::Ref node) {
      const SparseMarkingView stored = graph_->marking_of(node);
      const MarkingOrder o = store::state_order(
          graph_->data_states(), settings_.stopping_test, graph_->data_word_of(node), data, [&] {
            return settings_.stopping_test ? compare_markings(stored, marking).order
                                           : compare_pair_order(stored, marking);
          });
      if (o == MarkingOrder::equal) return AvlStep::stop;
      return o == MarkingOrder::greater ? AvlStep::left : AvlStep::right;
    };
    const AvlInsertResult<AvlNodes::Ref> r =
        avl_insert(marking_nodes_, root_, marking_step, [&] { return m; });
    if (r.inserted) root_ = r.root;
    const PackedDomain d = graph_->domain(s);
    const auto class_step = [&](ClassTreeNodes::Ref at) {
      const auto stored_hash = static_cast<std::int32_t>(class_nodes_.hash(at));
      const auto candidate_hash = static_cast<std::int32_t>(d.hash);
      if (stored_hash != candidate_hash) return stored_hash < candidate_hash ? AvlStep::right : AvlStep::left;
      const int o = Domains::order(graph_->domain(at), d);
      if (o == 0) return AvlStep::stop;
      return o < 0 ? AvlStep::right : AvlStep::left;
    };
    const AvlInsertResult<ClassTreeNodes::Ref> c =
        avl_insert(class_nodes_, class_roots_[m], class_step, [&] { return s; });
    if (!c.inserted) throw InternalError("a class entered twice into its store, please report it");
    class_roots_[m] = c.root;
    if (indexed_) add_indexed(s, index_key(m, d.hash, d.bounds, d.keys));
  }
}

namespace detail {

inline std::uint64_t mix_key(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

inline std::uint64_t state_key(SparseMarkingView marking, DataWord data) {
  constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
  std::uint64_t h = (data ^ marking.size()) * k;
  for (const MarkingCell& cell : marking) {
    h = (h ^ (std::uint64_t{static_cast<std::uint32_t>(cell.place)} << 32 |
              static_cast<std::uint32_t>(cell.count))) *
        k;
  }
  return mix_key(h);
}

inline bool same_marking(SparseMarkingView a, SparseMarkingView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace detail

template <class Domains>
std::uint64_t ClassStore<Domains>::index_key(MarkingNode m, std::uint32_t hash,
                                             std::span<const std::int32_t> bounds,
                                             std::span<const std::int32_t> keys) const {
  constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
  std::uint64_t h = (std::uint64_t{m} << 32 | hash) * k;
  for (const std::int32_t w : bounds) h = (h ^ static_cast<std::uint32_t>(w)) * k;
  for (const std::int32_t w : keys) h = (h ^ static_cast<std::uint32_t>(w)) * k;
  return detail::mix_key(h);
}

template <class Domains>
ClassIndex ClassStore<Domains>::find_indexed(MarkingNode m, const ClassCandidate& c,
                                             std::uint64_t key) const {
  const PackedDomain candidate{c.hash, c.bounds, c.keys, graph_->transitions_of(m)};
  const std::uint32_t s = index_.find(key, [&](ClassIndex stored) {
    return graph_->marking_node(stored) == m &&
           Domains::order(stored_domain<Domains>(*graph_, stored), candidate) == 0;
  });
  return s == HashSlots::none ? no_class : s;
}


template <class Domains>
ClassInsertResult ClassStore<Domains>::insert_hashed(const ClassCandidate& c, ClassIndex parent,
                                                     bool by_inclusion) {
  const std::uint64_t marking_key = detail::state_key(c.marking, c.data);
  marking_index_.prefetch(marking_key);
  std::uint64_t class_key = 0;
  if (hashed_) {
    class_key = index_key(static_cast<MarkingNode>(marking_key), c.hash, c.bounds, c.keys);
    index_.prefetch(class_key);
  }
  const bool data_states = graph_->data_states();
  const std::uint32_t found = marking_index_.find(marking_key, [&](MarkingNode node) {
    return (!data_states || graph_->data_word_of(node) == c.data) &&
           detail::same_marking(graph_->marking_of(node), c.marking);
  });
  if (found == HashSlots::none) {
    const MarkingNode m = graph_->add_marking(c.marking, c.transitions, c.labels, c.data);
    marking_index_.add(marking_key, m);
    ++marking_counter_;
    const ClassIndex s = new_class(m, c, parent);
    if (hashed_) {
      index_.add(class_key, s);
    } else {
      class_roots_.push_back(s);
      list_first_class(m, s, c);
    }
    return {ClassInsertKind::added, s};
  }
  if (!hashed_) return insert_in_class_tree(found, c, parent, by_inclusion);
  const std::uint32_t stored = index_.find(
      class_key, [&](ClassIndex s) { return graph_->same_domain_words(s, found, c.bounds, c.keys); });
  if (stored != HashSlots::none) return {ClassInsertKind::existing, stored};
  const ClassIndex s = new_class(found, c, parent);
  index_.add(class_key, s);
  return {ClassInsertKind::added, s};
}

template <class Domains>
bool ClassStore<Domains>::isavl() const {
  if (released_) return true;
  if (!is_avl(marking_nodes_, root_)) return false;
  for (std::size_t m = 0; m < class_roots_.size(); ++m) {
    const ClassIndex r = class_roots_[m];
    if (r != AvlNodes::nil && !is_avl(class_nodes_, r)) return false;
  }
  return true;
}

}  // namespace vesk::classes
