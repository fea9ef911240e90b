#pragma once
// The graph that the class refinement (-U, -A) works on: one node per class
// of the strong construction's class graph (same index), grown with every
// class that a split creates. A node keeps the refinement's own fields
// beside the class: whether it waits in the work queue, the check cursor
// (the first edge still to examine, -1 when none), its status with the
// predecessor list (live), the nodes that replaced it (split) or the node
// whose class took it over (absorbed under inclusion), and its own edge
// array, since a split rewrites the edges of one class without touching
// the others of its marking.
//
// Edge labels carry the edge's state: t stable, t + 0x10000000 to check,
// -(t + 1) new (never examined); an edge without target has been dropped.
//
// Edge arrays live in one arena, each in a block of its own that a longer
// array leaves for a block twice as long; a block left behind, or emptied
// by a split, waits in a free list for the next array of its length (a
// refinement rewrites the arrays of the split nodes' predecessors at every
// split, and without reuse the arena would grow with every rewrite).
//
// Node lists live in one arena of cells with a free list, so adding at the
// head and removing one entry never copy a list. From the first removal
// of a predecessor on (a graph that no split touches never needs them),
// predecessor lists are doubly linked, and an index finds, for a node t and
// a node s, the first cell of s in t's list: removing s from a list of
// thousands of predecessors (a split node leaving each of its successors'
// lists) then costs no walk. Predecessor lists only grow at their head, so
// that first cell is the one of s added last: each cell links to the cell
// of the same node added before it to the same list, and the index holds
// the latest.
//
// The class satisfies graph::StoredGraphView: the listings, the liveness
// flags and the LTS writers read the refined graph through it. Its link,
// number and component cells belong to those walks alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explore/classes/class_graph.hpp"
#include "graph/free_blocks.hpp"
#include "graph/mapped_array.hpp"

namespace vesk::refinement {

using classes::ClassIndex;
using classes::no_class;

inline constexpr std::int32_t check_offset = 0x10000000;

enum class EdgeState : std::uint8_t { stable, to_check, fresh };

constexpr EdgeState edge_state(std::int32_t label) {
  return label < 0 ? EdgeState::fresh : label >= check_offset ? EdgeState::to_check : EdgeState::stable;
}
constexpr std::int32_t edge_transition(std::int32_t label) {
  return label < 0 ? -(label + 1) : label >= check_offset ? label - check_offset : label;
}
constexpr std::int32_t to_check_label(std::int32_t t) { return t + check_offset; }
constexpr std::int32_t fresh_label(std::int32_t t) { return -(t + 1); }

struct RefinedEdge {
  std::int32_t label = 0;
  ClassIndex target = no_class;  // no_class: dropped
};

enum class NodeStatus : std::uint8_t { live, replaced, absorbed };

// A list of nodes, most recently added first.
using NodeList = std::uint32_t;
inline constexpr NodeList empty_list = 0xffffffffu;

class RefinementGraph {
 public:
  using State = ClassIndex;

  explicit RefinementGraph(classes::ClassGraph& classes) : classes_(&classes) {}
  RefinementGraph(const RefinementGraph&) = delete;
  RefinementGraph& operator=(const RefinementGraph&) = delete;

  // Nodes for the classes of the class graph not yet covered, each with the
  // given edge array builder: `edges(c, out)` appends c's edges.
  template <class Edges>
  void add_nodes(Edges&& edges);
  // A node for a class just created, with the edges given.
  void add_node(ClassIndex c, std::span<const RefinedEdge> edges, std::int32_t cursor);

  classes::ClassGraph& classes() { return *classes_; }
  const classes::ClassGraph& classes() const { return *classes_; }

  // ---- refinement fields ------------------------------------------------
  bool queued(State s) const { return queued_[s] != 0; }
  void set_queued(State s, bool q) { queued_[s] = q ? 1 : 0; }
  std::int32_t check_cursor(State s) const { return check_cursors_[s]; }
  void set_check_cursor(State s, std::int32_t k) { check_cursors_[s] = k; }
  NodeStatus status(State s) const { return status_[s]; }
  bool live(State s) const { return status_[s] == NodeStatus::live; }
  bool retired(State s) const { return status_[s] != NodeStatus::live; }
  // Live nodes: the predecessors; replaced nodes: their pieces.
  NodeList list(State s) const { return lists_[s]; }
  State absorbed_by(State s) const { return lists_[s]; }

  // Live without predecessors (the old list is freed).
  void set_live(State s);
  // Live with s alone as predecessor of t.
  void set_live(State t, State s) {
    set_live(t);
    add_predecessor(t, s);
  }
  void set_replaced(State s, NodeList pieces);
  void set_absorbed(State s, State by);
  // Follows absorbing links to the node standing for s.
  State unabsorbed(State s) const {
    while (status_[s] == NodeStatus::absorbed) s = absorbed_by(s);
    return s;
  }

  // ---- node lists ---------------------------------------------------------
  // Appends the list's entries to `out`, in list order.
  void append_list(NodeList list, std::vector<State>& out) const;
  // Builds a list holding `nodes` in their order.
  NodeList make_list(std::span<const State> nodes);
  // Adds s at the head of t's predecessors when t is live.
  void add_predecessor(State t, State s);
  // Removes the first entry s from t's predecessors when t is live
  // (nothing when there is none).
  void remove_predecessor(State t, State s);
  // Asks for the index slot of s in t's predecessors ahead of its use.
  void prefetch_predecessor(State t, State s) const {
    if (indexed_) __builtin_prefetch(&index_[slot_of(t, s)]);
  }
  // Appends the nodes of `nodes` to `out` with every replaced node replaced,
  // recursively, by its pieces; order kept.
  void expand_replaced_nodes(std::span<const State> nodes, std::vector<State>& out) const;

  // ---- edges ---------------------------------------------------------------
  std::span<const RefinedEdge> edges(State s) const {
    return {edges_.data() + edge_begin_[s], edge_sizes_[s]};
  }
  RefinedEdge edge(State s, std::size_t i) const { return edges_[edge_begin_[s] + i]; }
  void set_edge(State s, std::size_t i, RefinedEdge e) { edges_[edge_begin_[s] + i] = e; }
  // Replaces s's edge array (in place when it fits in s's block; an empty
  // array frees the block).
  void set_edges(State s, std::span<const RefinedEdge> edges);

  // ---- the stored-graph view -----------------------------------------------
  bool is_state(State s) const { return s < count_; }
  State none() const { return no_class; }
  std::uint32_t index(State s) const { return s; }
  std::uint32_t slot_count() const { return count_; }
  State link(State s) const { return links_[s]; }
  void set_link(State s, State t) { links_[s] = t; }
  // The walks' own cell (a depth-first walk keeps its edge cursor here),
  // apart from the number under which the node is shown.
  std::int32_t cursor(State s) const { return walk_cursors_[s]; }
  void set_cursor(State s, std::int32_t v) { walk_cursors_[s] = v; }
  void set_number(State s, std::int32_t v) { numbers_[s] = v; }
  std::int32_t component(State s) const { return components_[s]; }
  void set_component(State s, std::int32_t c) { components_[s] = c; }
  std::int32_t state_number(State s) const { return numbers_[s]; }
  std::size_t edge_count(State s) const { return edge_sizes_[s]; }
  std::int32_t edge_label(State s, std::size_t i) const { return edge(s, i).label; }
  void set_edge_label(State s, std::size_t i, std::int32_t label) {
    edges_[edge_begin_[s] + i].label = label;
  }
  State edge_target(State s, std::size_t i) const { return edge(s, i).target; }
  // A dropped edge is no successor: it is not listed.
  bool edge_pending(State, std::size_t) const { return false; }
  bool edge_not_firable(State s, std::size_t i) const { return edge(s, i).target == no_class; }
  SparseMarkingView marking(State s) const { return classes_->marking(s); }
  // The transitions of the class's domain: whether a refined class can let
  // time pass is decided by them, as for every class graph.
  std::span<const std::int32_t> transitions(State s) const { return classes_->transitions(s); }
  // The module's word of a class of data states (0 in a plain graph).
  classes::DataWord data_word(State s) const { return classes_->data_word(s); }
  classes::PackedDomain domain(State s) const { return classes_->domain(s); }

  std::uint64_t space_size() const;

 private:
  void grow(ClassIndex c, std::int32_t cursor);
  // Gives s a block for `edges` at the end of the arena, as long as they are.
  void append_edges(State s, std::span<const RefinedEdge> edges);
  // A block of 2^order entries, reused when one is free.
  std::uint64_t take_edge_block(std::uint32_t order);
  void free_edge_block(State s);

  classes::ClassGraph* classes_;
  std::uint32_t count_ = 0;
  graph::MappedArray<std::uint8_t> queued_;
  graph::MappedArray<std::int32_t> check_cursors_;
  graph::MappedArray<NodeStatus> status_;
  graph::MappedArray<std::uint32_t> lists_;
  graph::MappedArray<std::uint64_t> edge_begin_;
  graph::MappedArray<std::uint32_t> edge_sizes_;
  graph::MappedArray<std::uint32_t> edge_capacities_;
  graph::MappedArray<State> links_;
  graph::MappedArray<std::int32_t> walk_cursors_;
  graph::MappedArray<std::int32_t> numbers_;
  graph::MappedArray<std::int32_t> components_;
  graph::MappedArray<RefinedEdge> edges_;
  graph::FreeBlocks free_edge_blocks_;
  std::vector<RefinedEdge> import_row_;

  struct Cell {
    State node;
    NodeList next;
  };
  // Beside each cell once the predecessor lists are indexed.
  struct CellLinks {
    NodeList prev = empty_list;
    NodeList same = empty_list;  // the cell of the same node before this one
  };
  NodeList new_cell(State s, NodeList next);
  // Links and indexes the cell just put at the head of t's list.
  void index_cell(State t, NodeList cell);
  void build_index();
  void free_cells(State owner, NodeList list, bool predecessors);

  // Open addressing with linear probing, keyed by (list owner, node).
  struct IndexEntry {
    State owner = no_class;  // no_class: empty
    State node = no_class;
    NodeList cell = empty_list;
  };
  std::size_t slot_of(State owner, State node) const;
  IndexEntry* find_entry(State owner, State node);
  void erase_entry(IndexEntry* e);
  void grow_index();

  std::vector<Cell> cells_;
  std::vector<CellLinks> cell_links_;
  bool indexed_ = false;
  NodeList free_ = empty_list;
  std::vector<IndexEntry> index_;
  std::uint32_t index_bits_ = 0;
  std::size_t index_used_ = 0;
  mutable std::vector<NodeList> expand_stack_;
};

template <class Edges>
void RefinementGraph::add_nodes(Edges&& edges) {
  while (count_ < classes_->slot_count()) {
    const ClassIndex c = count_;
    grow(c, -1);
    import_row_.clear();
    edges(c, import_row_);
    append_edges(c, import_row_);
  }
  import_row_.clear();
  import_row_.shrink_to_fit();
}

// The edge array without its dropped entries, and the cursor moved with
// it: the number of kept entries before the old cursor when it indexes an
// entry, else the old cursor (-1 stays -1). Returns false, leaving `out`
// untouched, when nothing is dropped.
bool compact_edge_array(std::span<const RefinedEdge> edges, std::int32_t cursor,
                        std::vector<RefinedEdge>& out, std::int32_t& new_cursor);

// Nodes for the classes of a finished class construction: edges with their
// targets standing for the classes that include them, classes taken over
// under inclusion absorbed. Clears the class graph's links, through which
// its store's stopping test reads ancestors (the refinement inserts classes
// of stored markings only), and drops its successor entries.
void import_class_graph(classes::ClassGraph& classes, RefinementGraph& g);

// Numbers the refined graph from its root in breadth-first order, restores
// the plain form of the edge labels and counts the classes and the edges
// with a target.
void number_refined_graph(RefinementGraph& g, ClassIndex root, std::int64_t& states, std::int64_t& edges);

}  // namespace vesk::refinement
