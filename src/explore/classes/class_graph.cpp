/*
 * Appends to the flat arenas behind the class graph. A marking node comes first, then the classes
 * that refer to it by number, then one block of successor entries for each class expanded. Each
 * append checks the arena limits before it writes, so a refused one throws with the parallel
 * arrays still in step.
 */
#include "explore/classes/class_graph.hpp"

#include <algorithm>

#include "net/failures.hpp"

namespace vesk::classes {

MarkingNode ClassGraph::add_marking(SparseMarkingView marking, std::span<const std::int32_t> transitions,
                                    std::span<const std::int32_t> labels, DataWord data) {
  const std::size_t end = marking_cells_.size() + marking.size();
  // Labels are counted even when they turn out to be shared, so the check may refuse slightly
  // early but never late.
  if (end >= no_edges || marking_starts_.size() >= no_marking - 1 ||
      node_words_.size() + transitions.size() + labels.size() >= no_edges) {
    throw InternalError("class arena full, please report it");
  }
  const auto id = static_cast<MarkingNode>(marking_starts_.size());
  for (const MarkingCell& cell : marking) marking_cells_.push_back(cell);
  // The end is stored, not the start: markings of 2 and 3 cells store 2 and 5, and node 1 reads
  // cells 2 to 4.
  marking_starts_.push_back(static_cast<std::uint32_t>(end));
  if (data_states_) node_data_.push_back(data);
  node_starts_.push_back(static_cast<std::uint32_t>(node_words_.size()));
  node_sizes_.push_back(static_cast<std::uint32_t>(transitions.size()));
  const bool same = std::equal(transitions.begin(), transitions.end(), labels.begin(), labels.end());
  // Transitions {4, 7} with equal labels take two words; with labels {7} they take three, and the
  // sizes are 2 and 1.
  node_sizes_.push_back(same ? same_as_transitions : static_cast<std::uint32_t>(labels.size()));
  for (const std::int32_t t : transitions) node_words_.push_back(t);
  if (!same) {
    for (const std::int32_t t : labels) node_words_.push_back(t);
  }
  return id;
}

void ClassGraph::hold_data_states() {
  // Data words are indexed by node number, so a node added before the switch would shift every
  // later lookup.
  if (marking_starts_.size() != 0)
    throw InternalError("data states asked of a filled class graph, please report it");
  data_states_ = true;
}

ClassGraph::State ClassGraph::add_class(std::int32_t id, State parent, MarkingNode m, std::uint32_t hash,
                                        std::span<const std::int32_t> bounds,
                                        std::span<const std::int32_t> keys) {
  if (count_ == no_class - 1 || domain_words_.size() + 1 + bounds.size() + keys.size() >= no_edges) {
    throw InternalError("class arena full, please report it");
  }
  const State s = count_++;
  ids_.push_back(id);
  links_.push_back(parent);
  cursors_.push_back(id);
  status_.push_back(ClassStatus::plain);
  status_values_.push_back(0);
  nodes_.push_back(m);
  hashes_.push_back(hash);
  domain_starts_.push_back(static_cast<std::uint32_t>(domain_words_.size()));
  // Until expand_class replaces this mark, edge_count reports zero.
  edge_begin_.push_back(no_edges);
  // The key count leads the block because domain() needs it to split the rest: 3 transitions and 2
  // keys give 1 + (2 * 3 + 2) + 2 = 11 words.
  domain_words_.push_back(static_cast<std::int32_t>(keys.size()));
  for (const std::int32_t w : bounds) domain_words_.push_back(w);
  for (const std::int32_t k : keys) domain_words_.push_back(k);
  return s;
}

std::uint64_t ClassGraph::expand_class(State s) {
  const std::uint64_t begin = targets_.size();
  const std::size_t n = labels_of(nodes_[s]).size();
  if (begin + n >= no_edges) throw InternalError("class arena full, please report it");
  edge_begin_[s] = static_cast<std::uint32_t>(begin);
  targets_.resize(begin + n, unexplored_target);
  return begin;
}

void ClassGraph::release_edges() {
  targets_.clear();
  // Without this reset, edge_count would still report entries and edge_target would index the
  // emptied array.
  for (State s = 0; s < count_; ++s) edge_begin_[s] = no_edges;
}

std::uint64_t ClassGraph::space_size() const {
  return sizeof(*this) + ids_.bytes() + links_.bytes() + cursors_.bytes() + status_.bytes() +
         status_values_.bytes() + nodes_.bytes() + hashes_.bytes() + domain_starts_.bytes() +
         edge_begin_.bytes() + domain_words_.bytes() + targets_.bytes() + marking_cells_.bytes() +
         marking_starts_.bytes() + node_starts_.bytes() + node_sizes_.bytes() + node_words_.bytes() +
         node_data_.bytes();
}

}  // namespace vesk::classes
