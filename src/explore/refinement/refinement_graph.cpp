#include "explore/refinement/refinement_graph.hpp"

#include "graph/stored_graph_walk.hpp"
#include "net/failures.hpp"

namespace vesk::refinement {

void RefinementGraph::grow(ClassIndex c, std::int32_t cursor) {
  if (c != count_) throw InternalError("refinement graph out of step, please report it");
  ++count_;
  queued_.push_back(0);
  check_cursors_.push_back(cursor);
  status_.push_back(NodeStatus::live);
  lists_.push_back(empty_list);
  edge_begin_.push_back(0);
  edge_sizes_.push_back(0);
  links_.push_back(no_class);
  walk_cursors_.push_back(0);
  numbers_.push_back(-1);
  components_.push_back(-1);
}

void RefinementGraph::add_node(ClassIndex c, std::span<const RefinedEdge> edges, std::int32_t cursor) {
  grow(c, cursor);
  edge_begin_[c] = edges_.size();
  edges_.insert(edges_.end(), edges.begin(), edges.end());
  edge_sizes_[c] = static_cast<std::uint32_t>(edges.size());
}

void RefinementGraph::set_live(State s, NodeList predecessors) {
  if (status_[s] != NodeStatus::absorbed) free_list(lists_[s]);
  status_[s] = NodeStatus::live;
  lists_[s] = predecessors;
}

void RefinementGraph::set_replaced(State s, NodeList pieces) {
  if (status_[s] != NodeStatus::absorbed) free_list(lists_[s]);
  status_[s] = NodeStatus::replaced;
  lists_[s] = pieces;
}

void RefinementGraph::set_absorbed(State s, State by) {
  if (status_[s] != NodeStatus::absorbed) free_list(lists_[s]);
  status_[s] = NodeStatus::absorbed;
  lists_[s] = by;
}

NodeList RefinementGraph::push_front(NodeList list, State s) {
  NodeList cell = free_;
  if (cell != empty_list) {
    free_ = cells_[cell].next;
    cells_[cell] = Cell{s, list};
  } else {
    if (cells_.size() >= empty_list) throw InternalError("node list arena full, please report it");
    cell = static_cast<NodeList>(cells_.size());
    cells_.push_back(Cell{s, list});
  }
  return cell;
}

NodeList RefinementGraph::remove_first(NodeList list, State s) {
  NodeList previous = empty_list;
  for (NodeList at = list; at != empty_list; at = cells_[at].next) {
    if (cells_[at].node != s) {
      previous = at;
      continue;
    }
    const NodeList next = cells_[at].next;
    cells_[at].next = free_;
    free_ = at;
    if (previous == empty_list) return next;
    cells_[previous].next = next;
    return list;
  }
  return list;
}

void RefinementGraph::append_list(NodeList list, std::vector<State>& out) const {
  for (NodeList at = list; at != empty_list; at = cells_[at].next) out.push_back(cells_[at].node);
}

NodeList RefinementGraph::make_list(std::span<const State> nodes) {
  NodeList list = empty_list;
  for (std::size_t i = nodes.size(); i-- > 0;) list = push_front(list, nodes[i]);
  return list;
}

void RefinementGraph::free_list(NodeList list) {
  while (list != empty_list) {
    const NodeList next = cells_[list].next;
    cells_[list].next = free_;
    free_ = list;
    list = next;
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

void RefinementGraph::set_edges(State s, std::span<const RefinedEdge> edges) {
  if (edges.size() > edge_sizes_[s]) {
    edge_begin_[s] = edges_.size();
    edges_.insert(edges_.end(), edges.begin(), edges.end());
  } else {
    std::copy(edges.begin(), edges.end(), edges_.begin() + static_cast<std::ptrdiff_t>(edge_begin_[s]));
  }
  edge_sizes_[s] = static_cast<std::uint32_t>(edges.size());
}

std::uint64_t RefinementGraph::space_size() const {
  return sizeof(*this) + queued_.bytes() + check_cursors_.bytes() + status_.bytes() + lists_.bytes() +
         edge_begin_.bytes() + edge_sizes_.bytes() + links_.bytes() + walk_cursors_.bytes() +
         numbers_.bytes() + components_.bytes() + edges_.capacity() * sizeof(RefinedEdge) +
         cells_.capacity() * sizeof(Cell);
}

bool compact_edge_array(std::span<const RefinedEdge> edges, std::int32_t cursor,
                        std::vector<RefinedEdge>& out, std::int32_t& new_cursor) {
  std::size_t first = 0;
  while (first < edges.size() && edges[first].target != no_class) ++first;
  if (first == edges.size()) return false;
  out.assign(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(first));
  new_cursor = cursor;
  for (std::size_t i = first; i < edges.size(); ++i) {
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
    if (classes.status(c) == classes::ClassStatus::subsumed) g.set_absorbed(c, classes.live_class(c));
    classes.set_link(c, no_class);
  }
}

void number_refined_graph(RefinementGraph& g, ClassIndex root, std::int32_t& states, std::int32_t& edges) {
  states = 0;
  edges = 0;
  graph::emit_stored_graph(g, root, graph::WalkOrder::breadth_first, [&](ClassIndex s) {
    g.set_number(s, states++);
    for (std::size_t i = 0; i < g.edge_count(s); ++i) {
      if (!g.is_state(g.edge_target(s, i))) continue;
      g.set_edge_label(s, i, edge_transition(g.edge_label(s, i)));
      ++edges;
    }
  });
}

}  // namespace vesk::refinement
