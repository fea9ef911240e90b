#include "explore/steps/step_store.hpp"

#include "explore/steps/step_view.hpp"
#include "explore/store/marking_tree.hpp"
#include "net/failures.hpp"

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

EntryRef StepStore::add_entry(SparseMarkingView m, EntryRef parent, DataWord data) {
  const auto e = static_cast<EntryRef>(entries_.size());
  StepEntry en;
  en.number = static_cast<std::int32_t>(e);
  en.link = parent;
  en.seq = en.number;
  en.marking = markings_.add(m);
  entries_.push_back(en);
  if (data_states_) data_words_.push_back(data);
  nodes_.add_leaf();
  return e;
}

InsertAnswer StepStore::insert(SparseMarkingView m, EntryRef parent, bool stopping_test, DataWord data) {
  bool covered = false;  // the last stored marking compared is strictly covered by m
  const auto order_of = [&](AvlNodes::Ref at) {
    const SparseMarkingView s = marking(at);
    const DataWord stored = data_states_ ? data_words_[at] : 0;
    if (!stopping_test) {
      return store::state_order(data_states_, false, data, stored, [&] {
        const auto order = pair_order(m, s);
        return order < 0 ? store::Order::less : order > 0 ? store::Order::greater : store::Order::equal;
      });
    }
    return store::state_order(data_states_, true, data, stored, [&] {
      const MarkingComparison c = compare_markings(s, m);
      // Data states of one marking are told apart by their words, so the
      // cover must be strict on the markings themselves.
      covered = c.covered && c.order != MarkingOrder::equal;
      if (c.order == MarkingOrder::equal) return store::Order::equal;
      return c.order == MarkingOrder::greater ? store::Order::less : store::Order::greater;
    });
  };
  const auto witness = [&](AvlNodes::Ref at) {
    return stopping_test && covered && store::counts_for_stopping(StepGraphView(*this), at, parent, false);
  };
  const auto make = [&] { return add_entry(m, parent, data); };
  const store::TreeResult<EntryRef> r = store::find_or_insert(nodes_, root_, order_of, witness, make);
  switch (r.answer) {
    case store::TreeAnswer::inserted: ++stored_count_; return {InsertKind::new_entry, r.node, no_entry};
    case store::TreeAnswer::witness: return {InsertKind::witness, add_entry(m, parent, data), r.node};
    case store::TreeAnswer::found: break;
  }
  return {InsertKind::existing, r.node, no_entry};
}

void StepStore::add_edge(std::span<const std::uint32_t> step) {
  StepEdge edge;
  if (step.size() == 1 && (step[0] & long_step_flag) == 0) {
    edge.step = step[0];
  } else {
    // Past 2^31 items a position would take the flag's own bit and name
    // another step: the store is full then, as the graph arena is.
    if (step_items_.size() + step.size() + 1 > long_step_flag) {
      throw InternalError("step arena full, please report it");
    }
    edge.step = long_step_flag | static_cast<std::uint32_t>(step_items_.size());
    step_items_.push_back(static_cast<std::uint32_t>(step.size()));
    for (std::uint32_t t : step) step_items_.push_back(t);
  }
  edges_.push_back(edge);
}

void StepStore::release() {
  nodes_.clear();
  root_ = AvlNodes::nil;
}

std::uint64_t StepStore::space_size() const {
  return entries_.capacity() * sizeof(StepEntry) + markings_.bytes() +
         data_words_.capacity() * sizeof(DataWord) + nodes_.bytes() + edges_.bytes() + step_items_.bytes();
}

}  // namespace vesk::steps
