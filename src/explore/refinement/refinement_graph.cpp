/*
 * Keeps the refinement nodes as parallel arrays indexed by class, with the edges in one pool and
 * the node lists in one arena of cells. The status of a node decides what its lists_ entry means:
 * predecessors if live, pieces if replaced, and a node index rather than a list if absorbed, so
 * the two change together. A hash index from (owner, node) to a cell lets a predecessor be removed
 * without walking the list; it is built at the first removal and kept in step from then on. Freed
 * cells and edge blocks are reused. The functions at the end bring the strong graph in and number
 * the refined one.
 */
#include "explore/refinement/refinement_graph.hpp"

#include <bit>

#include "graph/stored_graph_walk.hpp"
#include "net/failures.hpp"

namespace vesk::refinement {

void RefinementGraph::grow(ClassIndex c, std::int32_t cursor) {
  // Nodes must arrive in the order of their class numbers, because each array gets exactly one new
  // entry, whose position is the node.
  if (c != count_) throw InternalError("refinement graph out of step, please report it");
  ++count_;
  queued_.push_back(0);
  check_cursors_.push_back(cursor);
  status_.push_back(NodeStatus::live);
  lists_.push_back(empty_list);
  edge_begin_.push_back(0);
  edge_sizes_.push_back(0);
  edge_capacities_.push_back(0);
  links_.push_back(no_class);
  walk_cursors_.push_back(0);
  numbers_.push_back(-1);
  components_.push_back(-1);
}

// grow comes first, since set_edges reads the capacity entry it creates.
void RefinementGraph::add_node(ClassIndex c, std::span<const RefinedEdge> edges, std::int32_t cursor) {
  grow(c, cursor);
  set_edges(c, edges);
}

// Takes exactly as many cells as there are edges, so the capacity need not be a power of two as it
// is in set_edges.
void RefinementGraph::append_edges(State s, std::span<const RefinedEdge> edges) {
  const std::uint64_t begin = edges_.size();
  edges_.resize_for_overwrite(static_cast<std::size_t>(begin + edges.size()));
  std::copy(edges.begin(), edges.end(), edges_.data() + begin);
  edge_begin_[s] = begin;
  edge_sizes_[s] = static_cast<std::uint32_t>(edges.size());
  edge_capacities_[s] = static_cast<std::uint32_t>(edges.size());
}

std::uint64_t RefinementGraph::take_edge_block(std::uint32_t order) {
  if (const std::optional<std::uint64_t> free = free_edge_blocks_.take(order)) return *free;
  const std::uint64_t begin = edges_.size();
  edges_.resize_for_overwrite(static_cast<std::size_t>(begin + (std::uint64_t{1} << order)));
  return begin;
}

void RefinementGraph::free_edge_block(State s) {
  const std::uint32_t capacity = edge_capacities_[s];
  if (capacity == 0) return;
  // Rounded down to a power of two: a block of 5 cells is given back as order 2, that is 4 cells,
  // and never as more than it holds.
  free_edge_blocks_.give(edge_begin_[s], static_cast<std::uint32_t>(std::bit_width(capacity) - 1));
  edge_capacities_[s] = 0;
}

void RefinementGraph::set_live(State s) {
  // The old list is freed while the status still tells what it is. An absorbed node holds a node
  // index there, which must not be followed as a cell; a live node's cells must also leave the
  // index.
  if (status_[s] != NodeStatus::absorbed) free_cells(s, lists_[s], status_[s] == NodeStatus::live);
  status_[s] = NodeStatus::live;
  lists_[s] = empty_list;
}

// The pieces list has to be built by the caller beforehand, and its cells then belong to s.
void RefinementGraph::set_replaced(State s, NodeList pieces) {
  if (status_[s] != NodeStatus::absorbed) free_cells(s, lists_[s], status_[s] == NodeStatus::live);
  status_[s] = NodeStatus::replaced;
  lists_[s] = pieces;
}

void RefinementGraph::set_absorbed(State s, State by) {
  if (status_[s] != NodeStatus::absorbed) free_cells(s, lists_[s], status_[s] == NodeStatus::live);
  status_[s] = NodeStatus::absorbed;
  lists_[s] = by;
}

NodeList RefinementGraph::new_cell(State s, NodeList next) {
  NodeList cell = free_;
  if (cell != empty_list) {
    free_ = cells_[cell].next;
    cells_[cell] = Cell{s, next};
  } else {
    // The value empty_list marks the end of a list, so it can never be handed out as a cell
    // number.
    if (cells_.size() >= empty_list) throw InternalError("node list arena full, please report it");
    cell = static_cast<NodeList>(cells_.size());
    cells_.push_back(Cell{s, next});
    if (indexed_) cell_links_.push_back(CellLinks{});
  }
  // A reused cell still carries the links of its former list, so they are reset.
  if (indexed_) cell_links_[cell] = CellLinks{};
  return cell;
}

// One cell is added for each edge, so a node with two edges to t is listed twice. Nodes that are
// not live keep no predecessors, and the call does nothing.
void RefinementGraph::add_predecessor(State t, State s) {
  if (!live(t)) return;
  const NodeList head = lists_[t];
  const NodeList cell = new_cell(s, head);
  lists_[t] = cell;
  if (indexed_) index_cell(t, cell);
}

// The cell must be the head of the list as indexed so far, which is why only its successor's back
// link needs setting.
void RefinementGraph::index_cell(State t, NodeList cell) {
  const NodeList next = cells_[cell].next;
  if (next != empty_list) cell_links_[next].prev = cell;
  // At most half the slots are used, so a probe always meets a free one: 1024 slots take 512
  // entries, and the next makes 1026 > 1024 and grows the table. Growing moves entries, so it has
  // to come before find_entry.
  if ((index_used_ + 1) * 2 > index_.size()) grow_index();
  IndexEntry* e = find_entry(t, cells_[cell].node);
  if (e->owner == no_class) {
    *e = IndexEntry{t, cells_[cell].node, cell};
    ++index_used_;
  } else {
    // Further cells for the same pair hang on a chain, the newest first, and share one index
    // entry.
    cell_links_[cell].same = e->cell;
    e->cell = cell;
  }
}

void RefinementGraph::build_index() {
  indexed_ = true;
  cell_links_.assign(cells_.size(), CellLinks{});
  std::vector<NodeList> cells;
  for (State t = 0; t < count_; ++t) {
    // Lists of pieces are not indexed, as nothing is removed from them singly.
    if (!live(t)) continue;
    cells.clear();
    for (NodeList at = lists_[t]; at != empty_list; at = cells_[at].next) cells.push_back(at);
    // From the tail, in the order the cells were added.
    for (std::size_t i = cells.size(); i-- > 0;) index_cell(t, cells[i]);
  }
}

void RefinementGraph::remove_predecessor(State t, State s) {
  if (!live(t)) return;
  if (!indexed_) build_index();
  // An index that never held an entry has no slots, and a probe would read outside it.
  if (index_used_ == 0) return;
  IndexEntry* e = find_entry(t, s);
  if (e->owner == no_class) return;
  const NodeList cell = e->cell;
  const Cell c = cells_[cell];
  const CellLinks links = cell_links_[cell];
  // With duplicates, the newest cell goes and the entry passes to the next one on the chain.
  // erase_entry may move other entries into this slot, so e is not used after it.
  if (links.same == empty_list) {
    erase_entry(e);
  } else {
    e->cell = links.same;
  }
  if (links.prev == empty_list) {
    lists_[t] = c.next;
  } else {
    cells_[links.prev].next = c.next;
  }
  if (c.next != empty_list) cell_links_[c.next].prev = links.prev;
  cells_[cell].next = free_;
  free_ = cell;
}

void RefinementGraph::append_list(NodeList list, std::vector<State>& out) const {
  for (NodeList at = list; at != empty_list; at = cells_[at].next) out.push_back(cells_[at].node);
}

NodeList RefinementGraph::make_list(std::span<const State> nodes) {
  NodeList list = empty_list;
  // Cells are put at the head, so going through the nodes backwards leaves the list in their
  // order.
  for (std::size_t i = nodes.size(); i-- > 0;) list = new_cell(nodes[i], list);
  return list;
}

void RefinementGraph::free_cells(State owner, NodeList list, bool predecessors) {
  while (list != empty_list) {
    const NodeList next = cells_[list].next;
    if (predecessors && index_used_ > 0) {
      // The list's cells all go: the index forgets every node of it.
      IndexEntry* e = find_entry(owner, cells_[list].node);
      // A node listed twice has one entry, so its second cell finds none.
      if (e->owner != no_class) erase_entry(e);
    }
    cells_[list].next = free_;
    free_ = list;
    list = next;
  }
}

std::size_t RefinementGraph::slot_of(State owner, State node) const {
  // The top bits of the product, which every bit of the key reaches.
  const std::uint64_t h = ((std::uint64_t{owner} << 32 | node) ^ 0x5bd1e995u) * 0x9e3779b97f4a7c15ull;
  // At 10 index bits the shift is 54, which gives slots 0 to 1023.
  return static_cast<std::size_t>(h >> (64 - index_bits_));
}

// Probes slot by slot and returns the matching entry or the free slot where it would go, never
// null. The pointer holds only until the next erase or growth.
RefinementGraph::IndexEntry* RefinementGraph::find_entry(State owner, State node) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = slot_of(owner, node);; i = (i + 1) & mask) {
    IndexEntry& e = index_[i];
    if (e.owner == no_class || (e.owner == owner && e.node == node)) return &e;
  }
}

void RefinementGraph::erase_entry(IndexEntry* e) {
  // Backward shift: later entries of the probe run move up into the hole.
  const std::size_t mask = index_.size() - 1;
  std::size_t hole = static_cast<std::size_t>(e - index_.data());
  for (std::size_t i = (hole + 1) & mask; index_[i].owner != no_class; i = (i + 1) & mask) {
    // With the hole at 5, an entry at 6 whose home is 6 stays, as 0 < 1, while one at 7 whose home
    // is 5 moves, as 2 >= 2, and leaves the new hole at 7. Masking keeps the distances right
    // across the end of the table.
    const std::size_t home = slot_of(index_[i].owner, index_[i].node);
    // Movable when its home does not lie cyclically in (hole, i].
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      index_[hole] = index_[i];
      hole = i;
    }
  }
  index_[hole] = IndexEntry{};
  --index_used_;
}

void RefinementGraph::grow_index() {
  // The bit count changes before the entries are put back, because slot_of reads it and each entry
  // may get another slot.
  index_bits_ = index_.empty() ? 10 : index_bits_ + 1;
  std::vector<IndexEntry> old(std::size_t{1} << index_bits_);
  old.swap(index_);
  for (const IndexEntry& e : old) {
    if (e.owner == no_class) continue;
    *find_entry(e.owner, e.node) = e;
  }
}

void RefinementGraph::expand_replaced_nodes(std::span<const State> nodes, std::vector<State>& out) const {
  // A stack of list cells still to read, so that pieces come out in order
  // without recursion.
  std::vector<NodeList>& stack = expand_stack_;
  for (const State n : nodes) {
    if (status_[n] != NodeStatus::replaced) {
      out.push_back(n);
      continue;
    }
    stack.clear();
    stack.push_back(lists_[n]);
    while (!stack.empty()) {
      const NodeList at = stack.back();
      stack.pop_back();
      if (at == empty_list) continue;
      // The rest of the list is pushed before a nested one, so the nested pieces come out first:
      // if 3 was replaced by 7 and 8, and 7 by 9 and 10, the result is 9, 10, 8.
      stack.push_back(cells_[at].next);
      const State s = cells_[at].node;
      if (status_[s] == NodeStatus::replaced) {
        stack.push_back(lists_[s]);
      } else {
        out.push_back(s);
      }
    }
  }
}

// A shorter array stays in the block it has; a longer one moves to the next power of two, so 5
// edges give bit_width(4) = 3 and 8 cells, and 1 edge gives a single cell. The edges must come
// from outside the pool, which taking a block may resize.
void RefinementGraph::set_edges(State s, std::span<const RefinedEdge> edges) {
  if (edges.empty()) {
    free_edge_block(s);
    edge_begin_[s] = 0;
  } else if (edges.size() > edge_capacities_[s]) {
    free_edge_block(s);
    const auto order = static_cast<std::uint32_t>(std::bit_width(edges.size() - 1));
    edge_begin_[s] = take_edge_block(order);
    edge_capacities_[s] = std::uint32_t{1} << order;
  }
  std::copy(edges.begin(), edges.end(), edges_.data() + edge_begin_[s]);
  edge_sizes_[s] = static_cast<std::uint32_t>(edges.size());
}

std::uint64_t RefinementGraph::space_size() const {
  return sizeof(*this) + queued_.bytes() + check_cursors_.bytes() + status_.bytes() + lists_.bytes() +
         edge_begin_.bytes() + edge_sizes_.bytes() + edge_capacities_.bytes() + links_.bytes() +
         walk_cursors_.bytes() + numbers_.bytes() + components_.bytes() + edges_.bytes() +
         free_edge_blocks_.bytes() + cells_.capacity() * sizeof(Cell) +
         cell_links_.capacity() * sizeof(CellLinks) + index_.capacity() * sizeof(IndexEntry);
}

bool compact_edge_array(std::span<const RefinedEdge> edges, std::int32_t cursor,
                        std::vector<RefinedEdge>& out, std::int32_t& new_cursor) {
  std::size_t first = 0;
  while (first < edges.size() && edges[first].target != no_class) ++first;
  // With no gap, neither out nor new_cursor is written, so the caller uses them only on true.
  if (first == edges.size()) return false;
  out.assign(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(first));
  new_cursor = cursor;
  for (std::size_t i = first; i < edges.size(); ++i) {
    // The cursor follows its edge to the new place, or to the next kept edge if its own is
    // dropped.
    if (static_cast<std::int64_t>(i) == cursor) new_cursor = static_cast<std::int32_t>(out.size());
    if (edges[i].target != no_class) out.push_back(edges[i]);
  }
  return true;
}

// The strong graph's classes as refinement nodes: edges with their
// targets standing for the classes that include them, classes taken over
// under inclusion absorbed.
void import_class_graph(classes::ClassGraph& classes, RefinementGraph& g) {
  g.add_nodes([&](ClassIndex c, std::vector<RefinedEdge>& out) {
    for (std::size_t i = 0; i < classes.edge_count(c); ++i) {
      ClassIndex target = classes.edge_target(c, i);
      target = classes.is_state(target) ? classes.live_class(target) : no_class;
      out.push_back(RefinedEdge{classes.edge_label(c, i), target});
    }
  });
  for (ClassIndex c = 0; c < classes.slot_count(); ++c) {
    // Done after all nodes exist, since set_absorbed writes the status of an existing node.
    if (classes.status(c) == classes::ClassStatus::subsumed) g.set_absorbed(c, classes.live_class(c));
    classes.set_link(c, no_class);
  }
  // The refinement reads its own copies of the edges only.
  classes.release_edges();
}

void number_refined_graph(RefinementGraph& g, ClassIndex root, std::int64_t& states, std::int64_t& edges) {
  states = 0;
  edges = 0;
  graph::emit_stored_graph(g, root, graph::WalkOrder::breadth_first, [&](ClassIndex s) {
    g.set_number(s, static_cast<std::int32_t>(states++));  // class numbers are 32-bit cells
    for (std::size_t i = 0; i < g.edge_count(s); ++i) {
      if (!g.is_state(g.edge_target(s, i))) continue;
      // Reduces the label to the plain transition, without the state of its check. Edges without a
      // target are neither relabelled nor counted.
      g.set_edge_label(s, i, edge_transition(g.edge_label(s, i)));
      ++edges;
    }
  });
}

}  // namespace vesk::refinement
