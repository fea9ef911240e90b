#include "explore/steps/step_store.hpp"

namespace vesk::steps {

namespace {

// The plain order of the store: (place, count) pairs in list order, each by
// place and then by count, a list that ends first being the smaller.
std::strong_ordering pair_order(SparseMarkingView a, SparseMarkingView b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].place != b[i].place) return a[i].place <=> b[i].place;
    if (a[i].count != b[i].count) return a[i].count <=> b[i].count;
  }
  return a.size() <=> b.size();
}

}  // namespace

EntryRef StepStore::add_entry(SparseMarkingView m, EntryRef parent) {
  const auto e = static_cast<EntryRef>(entries_.size());
  StepEntry en;
  en.number = static_cast<std::int32_t>(e);
  en.link = parent;
  en.seq = en.number;
  en.marking = markings_.add(m);
  entries_.push_back(en);
  nodes_.add_leaf();
  return e;
}

bool StepStore::accepts_witness(const StepEntry& covered, EntryRef parent) const {
  for (EntryRef q = parent; q != no_entry;) {
    const StepEntry& qe = entries_[q];
    if (qe.number == covered.number) return true;
    if (qe.number <= 0) return false;
    q = qe.link;
  }
  return false;
}

InsertAnswer StepStore::insert(SparseMarkingView m, EntryRef parent, bool stopping_test) {
  InsertAnswer answer;
  auto step = [&](AvlNodes::Ref at) {
    const SparseMarkingView s = marking(at);
    if (!stopping_test) {
      const auto order = pair_order(m, s);
      if (order == 0) {
        answer = {InsertKind::existing, at, no_entry};
        return AvlStep::stop;
      }
      return order < 0 ? AvlStep::left : AvlStep::right;
    }
    const MarkingComparison c = compare_markings(s, m);
    if (c.order == MarkingOrder::equal) {
      answer = {InsertKind::existing, at, no_entry};
      return AvlStep::stop;
    }
    if (c.order == MarkingOrder::greater) return AvlStep::left;
    if (c.covered && accepts_witness(entries_[at], parent)) {
      answer = {InsertKind::witness, no_entry, at};
      return AvlStep::stop;
    }
    return AvlStep::right;
  };
  EntryRef created = no_entry;
  auto make = [&] {
    created = add_entry(m, parent);
    return created;
  };
  const auto r = avl_insert(nodes_, root_, step, make);
  if (r.inserted) {
    root_ = r.root;
    ++stored_count_;
    return {InsertKind::new_entry, created, no_entry};
  }
  if (answer.kind == InsertKind::witness) answer.entry = add_entry(m, parent);
  return answer;
}

void StepStore::add_edge(std::span<const std::uint32_t> step) {
  StepEdge edge;
  if (step.size() == 1 && (step[0] & long_step_flag) == 0) {
    edge.step = step[0];
  } else {
    edge.step = long_step_flag | static_cast<std::uint32_t>(step_items_.size());
    step_items_.push_back(static_cast<std::uint32_t>(step.size()));
    for (std::uint32_t t : step) step_items_.push_back(t);
  }
  edges_.push_back(edge);
}

void StepStore::release_tree() {
  nodes_.clear();
  root_ = AvlNodes::nil;
}

std::size_t StepStore::bytes() const {
  return entries_.capacity() * sizeof(StepEntry) + markings_.bytes() + nodes_.bytes() +
         edges_.bytes() + step_items_.bytes();
}

}  // namespace vesk::steps
