/*
 * Refines the graph node by node: run sweeps from the root, pops a node, lets check_node_u look
 * for an edge that cuts its class, and has refine_classes_u put two pieces in the node's place.
 * The two meet through members: check_node_u leaves the pieces in piece_domains_ and the cutting
 * edge's index in the node's check cursor, and refine_classes_u leaves the nodes to queue in
 * touched_ and created_. A negative cursor means a node has nothing left to check. Most of the
 * other vectors are shared buffers that the next step overwrites. MarkingBoundReached and
 * BoundOverflow unwind to run, which turns them into an outcome.
 */
#include "explore/refinement/refinement.hpp"

#include <algorithm>

#include "net/failures.hpp"
#include "net/net.hpp"

namespace vesk::refinement {

void print_explore_u_statistics(std::ostream& err, const ExploreUState& s, std::int32_t nodes) {
  // Sums are taken in 64 bits and cut to 32, so a count past the range wraps instead of
  // overflowing: 2147483647 + 1 prints as -2147483648.
  const auto wrap = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  // The live figure is an estimate between sweeps. A split usually adds two nodes and retires one,
  // so with 100 nodes, 10 of them dead at the sweep, 3 splits give 106 - 10 - 3 = 93, which is the
  // old 90 plus one for each split.
  err << s.loops << " loops, " << wrap(std::int64_t{s.splits_before_sweep} + s.splits_since_sweep)
      << " splits, " << s.checks << " checks, " << s.fchecks << " fchecks, " << nodes << " nodes, "
      << wrap(std::int64_t{nodes} - s.dead_at_sweep - s.splits_since_sweep) << " live, " << s.queued
      << " queued\n";
  err.flush();
}

// A returned place means failure, and work.firing then still holds whatever an earlier call left
// there, so the result has to be tested before the staying transitions are read.
std::optional<PlaceIndex> fire_transition_u_data(const Net& net, SparseMarkingView marking, DataWord word,
                                                 std::span<const TransitionIndex> transitions,
                                                 TransitionIndex t, TokenCount bound,
                                                 const classes::FiringContext& context,
                                                 MarkingWorkspace& workspace, DataFiringScratch& work) {
  if (net.data_module == nullptr) throw InternalError("data states of a net without data, please report it");
  if (const auto place = classes::successor_marking(net, marking, t, bound, work.successor)) return place;
  const classes::DataFiring data = classes::data_firing(*net.data_module, t, word);
  classes::fire_transition_sparse(net, context, workspace, transitions, t, marking, work.firing, &data);
  return std::nullopt;
}

namespace {

// A data state's firing inside the refinement went past the -b bound.
struct MarkingBoundReached {
  // Handed on by run as the place of the marking-bound outcome.
  PlaceIndex place = 0;
};

}  // namespace

template <classes::ClassState S>
ClassRefinement<S>::ClassRefinement(const Net& net, const RefinementSettings& settings, Store& store,
                                    RefinementGraph& graph, std::ostream& err, TimeLimitContext time,
                                    bool& count_limit_reached)
    : net_(net),
      settings_(settings),
      store_(store),
      g_(graph),
      err_(err),
      time_(time),
      count_limit_reached_(count_limit_reached),
      workspace_(make_marking_workspace(static_cast<std::int32_t>(net.place_count()))) {
  // The firing rule in persistent is picked by the template argument alone, so a graph of the
  // other kind would be read with the wrong rule. The data form also dereferences the module at
  // each firing.
  if (data_states != graph.classes().data_states() || (data_states && net.data_module == nullptr)) {
    throw InternalError("a refinement of another kind of class state, please report it");
  }
}

// ---------------------------------------------------------------------------
// Small steps

template <classes::ClassState S>
void ClassRefinement<S>::persistent(ClassIndex s, TransitionIndex t) {
  // Only the data form tests the marking bound here, so only it can throw MarkingBoundReached.
  // Both forms end by copying the result into persistent_, which the edge tests read whatever the
  // kind of state.
  if constexpr (data_states) {
    if (const auto place = fire_transition_u_data(net_, g_.marking(s), g_.classes().data_word(s),
                                                  g_.classes().transitions(s), t, settings_.marking_bound,
                                                  settings_.firing, workspace_, data_firing_)) {
      throw MarkingBoundReached{*place};
    }
    persistent_.assign(data_firing_.firing.staying.begin(), data_firing_.firing.staying.end());
  } else {
    classes::marking_minus_pre(net_, g_.marking(s), t, settings_.firing, workspace_,
                               g_.classes().transitions(s), firing_);
    persistent_.assign(firing_.staying.begin(), firing_.staying.end());
  }
}

template <classes::ClassState S>
void ClassRefinement<S>::expand(ClassIndex s, FiringDomain& out) {
  classes::tabulate_from_int_array(g_.domain(s), out);
}

// Tells whether source can reach target by t at all, working from fresh expansions of both. It
// overwrites persistent_, source_copy_ and target_, so a caller cannot keep them across the call;
// current_ is left alone.
template <classes::ClassState S>
bool ClassRefinement<S>::edge_holds(ClassIndex source, TransitionIndex t, ClassIndex target) {
  persistent(source, t);
  expand(source, source_copy_);
  expand(target, target_);
  return restrict_by_successor(persistent_, source_copy_, target_, t, net_.intervals, settings_.inclusion,
                               restrict_);
}

template <classes::ClassState S>
void ClassRefinement<S>::print_statistics() {
  print_explore_u_statistics(err_, state_, nodes());
}

// The queued flag keeps a node from standing in the lists twice, and the counter moves only when a
// node is really added.
template <classes::ClassState S>
void ClassRefinement<S>::enqueue_back(ClassIndex n) {
  if (g_.queued(n)) return;
  g_.set_queued(n, true);
  back_.push_back(n);
  ++state_.queued;
}

// Nodes added here are taken before everything already waiting, the last one added first.
template <classes::ClassState S>
void ClassRefinement<S>::enqueue_front(ClassIndex n) {
  if (g_.queued(n)) return;
  g_.set_queued(n, true);
  front_.push_back(n);
  ++state_.queued;
}

// When the front list runs out, the back list is turned round into it, so that taking from the end
// serves the oldest node first: 4, 7, 9 appended become 9, 7, 4 and leave as 4, 7, 9. The caller
// clears the queued flag and lowers the count.
template <classes::ClassState S>
bool ClassRefinement<S>::pop(ClassIndex& n) {
  if (front_.empty()) {
    if (back_.empty()) return false;
    front_.assign(back_.rbegin(), back_.rend());
    back_.clear();
  }
  n = front_.back();
  front_.pop_back();
  return true;
}

// The class limit is recorded in a flag owned by the caller and sticks: if it is already set on
// entry, the refinement stops at the first node it would check. The time limit is asked for anew
// on each call and not recorded.
template <classes::ClassState S>
bool ClassRefinement<S>::limit_reached() {
  if (count_limit_reached_) return true;
  if (settings_.class_limit > 0 && nodes() >= settings_.class_limit) {
    count_limit_reached_ = true;
    return true;
  }
  return time_limit_expired(time_);
}

// One byte for each slot that exists now. Nodes added later are not covered, so the marks serve
// only a walk that adds none.
template <classes::ClassState S>
void ClassRefinement<S>::visit_reset() {
  visited_.assign(g_.slot_count(), 0);
}

// ---------------------------------------------------------------------------
// The node check

template <classes::ClassState S>
bool ClassRefinement<S>::check_node_u(ClassIndex n) {
  // Returns true at the first edge that cuts the class, with the pieces ready and the cursor on
  // that edge. When the loop runs to its end the result is false and the cursor becomes -1.
  if (g_.classes().number(n) == 0 || g_.check_cursor(n) < 0) return false;
  expand(n, current_);
  bool dropped = false;
  for (std::size_t k = static_cast<std::size_t>(g_.check_cursor(n)); k < g_.edge_count(n); ++k) {
    // The cursor is stored before each edge is tested, because refine_classes_u reads it as the
    // index of the cutting edge, and an exception out of a test leaves the node pointing at the
    // edge in work.
    g_.set_check_cursor(n, static_cast<std::int32_t>(k));
    const RefinedEdge e = g_.edge(n, k);
    // Entries without a target stay in place during the loop so that k keeps its meaning; they are
    // squeezed out afterwards.
    if (e.target == no_class) {
      dropped = true;
      continue;
    }
    const EdgeState state = edge_state(e.label);
    if (state == EdgeState::stable) continue;
    const TransitionIndex t = edge_transition(e.label);
    persistent(n, t);
    if (state == EdgeState::to_check) {
      ++state_.fchecks;
    } else {
      ++state_.checks;
      // An interrupted test leaves the edge to be examined again.
      g_.set_edge(n, k, RefinedEdge{to_check_label(t), e.target});
    }
    expand(e.target, target_);
    // A fresh edge was inherited from a larger class or rewritten under inclusion, so it may lead
    // nowhere from this class and is dropped if it fails. A to_check edge is tested here only
    // under inclusion, and on failure it keeps its target and counts as settled. The test gets a
    // copy because the split tests below need current_ whole.
    if (current_.n > 1 && (state == EdgeState::fresh || settings_.inclusion)) {
      source_copy_ = current_;
      if (!restrict_by_successor(persistent_, source_copy_, target_, t, net_.intervals, settings_.inclusion,
                                 restrict_)) {
        if (state == EdgeState::fresh) {
          g_.remove_predecessor(e.target, n);
          g_.set_edge(n, k, RefinedEdge{t, no_class});
          dropped = true;
        } else {
          g_.set_edge(n, k, RefinedEdge{t, e.target});
        }
        continue;
      }
    }
    const std::size_t p = transition_position(current_.transitions, t);
    // First the states that can fire t are parted from those that cannot; only if that cuts
    // nothing are those landing in the target parted from those landing elsewhere. Whichever
    // succeeds fills pieces_.
    if (split_by_firability(net_.intervals, current_, p, pieces_) ||
        split_by_successor(persistent_, target_, current_, t, net_.intervals, restrict_, pieces_)) {
      // The pieces inherit this array, so the gaps go first, and the cursor has to move with its
      // edge: targets 5, none, 8 with cursor 2 become 5, 8 with cursor 1.
      if (dropped) {
        std::int32_t cursor = 0;
        if (compact_edge_array(g_.edges(n), g_.check_cursor(n), edge_scratch_, cursor)) {
          g_.set_edges(n, edge_scratch_);
          g_.set_check_cursor(n, cursor);
        }
      }
      classes::scan_transition_bounds<classes::TimeBounds>(pieces_.a);
      classes::scan_transition_bounds<classes::TimeBounds>(pieces_.b);
      // The order matters: the first piece can follow the cutting edge and the second cannot,
      // which refine_classes_u relies on.
      piece_domains_[0] = classes::hash_firing_domain(pieces_.a, packed_[0]);
      piece_domains_[1] = classes::hash_firing_domain(pieces_.b, packed_[1]);
      return true;
    }
    // The edge cuts nothing, so it gets the bare transition as its label and later checks pass
    // over it.
    g_.set_edge(n, k, RefinedEdge{t, e.target});
  }
  g_.set_check_cursor(n, -1);
  if (dropped) {
    std::int32_t cursor = 0;
    if (compact_edge_array(g_.edges(n), 0, edge_scratch_, cursor)) g_.set_edges(n, edge_scratch_);
  }
  return false;
}

// ---------------------------------------------------------------------------
// The split step

template <classes::ClassState S>
void ClassRefinement<S>::refine_classes_u(ClassIndex n) {
  const std::int32_t k = g_.check_cursor(n);
  // The list is copied because step 2 edits it when n has an edge to itself, and step 4 frees its
  // cells.
  predecessors_.clear();
  g_.append_list(g_.list(n), predecessors_);
  const SparseMarkingView m = g_.marking(n);
  marking_.assign(m.begin(), m.end());
  const std::span<const TransitionIndex> ts = g_.classes().transitions(n);
  transitions_.assign(ts.begin(), ts.end());

  // 1. The pieces into the store, compared by equality: a piece lies in its
  // own class, which inclusion would answer.
  outcome_nodes_.clear();
  created_.clear();
  ClassIndex second_new = no_class;
  std::size_t outcomes = 0;
  for (int i = 0; i < 2; ++i) {
    const classes::PackedDomain& d = piece_domains_[i];
    classes::ClassCandidate c;
    c.marking = marking_;
    c.data = g_.classes().data_word(n);
    c.hash = d.hash;
    c.bounds = d.bounds;
    c.keys = d.keys;
    c.transitions = transitions_;
    c.labels = transitions_;
    const classes::ClassInsertResult r = store_.insert_class(c, no_class, false);
    switch (r.kind) {
      case classes::ClassInsertKind::added: {
        const std::span<const RefinedEdge> old = g_.edges(n);
        // The edges are copied out before add_node, which can resize the pool that this span looks
        // into.
        edge_scratch_.assign(old.begin(), old.end());
        // What holds for all states of n holds for those of a piece, so settled edges stay
        // settled. An edge still to be checked may have no state left in the piece that follows
        // it, so it becomes fresh and can be dropped. Edge k keeps its label: the first piece can
        // follow it.
        for (std::size_t j = static_cast<std::size_t>(k) + 1; j < edge_scratch_.size(); ++j) {
          RefinedEdge& e = edge_scratch_[j];
          if (edge_state(e.label) == EdgeState::to_check) e.label = fresh_label(edge_transition(e.label));
        }
        // The new node starts at the cutting edge, since a piece cut by firability may still be
        // cut by where it lands.
        g_.add_node(r.state, edge_scratch_, k);
        outcome_nodes_.push_back(r.state);
        created_.push_back(r.state);
        if (i == 1) second_new = r.state;
        break;
      }
      // The piece is already a node with edges of its own. It may have been split since, so its
      // present pieces stand in for it.
      case classes::ClassInsertKind::existing:
        list_scratch_.assign(1, r.state);
        g_.expand_replaced_nodes(list_scratch_, outcome_nodes_);
        break;
      case classes::ClassInsertKind::witness:
        throw InternalError("a piece of a class covers a stored marking, please report it");
    }
    ++outcomes;
  }
  // More than two nodes are possible here, because an existing class that was split earlier brings
  // in all its pieces.
  if (outcomes < 2 || outcome_nodes_.size() < 2) {
    throw InternalError("a class split into fewer than two pieces, please report it");
  }

  // 2. The successors of n learn the new predecessors.
  if (created_.empty()) {
    for (std::size_t i = 0; i < g_.edge_count(n); ++i) {
      const ClassIndex target = g_.edge(n, i).target;
      if (target != no_class) g_.remove_predecessor(target, n);
    }
  }
  // The index slots are asked for a few edges ahead, so that their misses
  // overlap.
  constexpr std::size_t ahead = 6;
  for (const ClassIndex c : created_) {
    const std::size_t count = g_.edge_count(n);
    for (std::size_t i = 0; i < count; ++i) {
      if (i + ahead < count) {
        const ClassIndex later = g_.edge(n, i + ahead).target;
        if (later != no_class) {
          g_.prefetch_predecessor(later, n);
          g_.prefetch_predecessor(later, c);
        }
      }
      const ClassIndex target = g_.edge(n, i).target;
      if (target == no_class || !g_.live(target)) continue;
      // Each call removes one entry, so two edges to the same target take out both entries of n.
      // In the round for a second new node none is left, the removal does nothing and only the new
      // predecessor is added.
      g_.remove_predecessor(target, n);
      g_.add_predecessor(target, c);
    }
  }

  // 3. The second piece cannot follow the edge that cut the class.
  if (second_new != no_class) {
    // k + 1 may equal the edge count; the loop of check_node_u then has nothing to run. Step 2
    // made this piece a predecessor of the edge's target, which is undone here, and the slot is
    // kept empty so that the indices after it still hold.
    g_.set_check_cursor(second_new, k + 1);
    const RefinedEdge e = g_.edge(second_new, static_cast<std::size_t>(k));
    if (e.target != no_class) g_.remove_predecessor(e.target, second_new);
    g_.set_edge(second_new, static_cast<std::size_t>(k), RefinedEdge{edge_transition(e.label), no_class});
  }

  // 4. n is retired.
  g_.set_replaced(n, g_.make_list(outcome_nodes_));
  // The pieces carry their own copies of the edges. If n is queued again it stays in the lists,
  // and run skips it as retired.
  g_.set_edges(n, {});

  // 5, 6. The predecessors' edges into n go to the pieces they reach.
  touched_.clear();
  for (const ClassIndex p : predecessors_) {
    // An edge from n to itself was inherited by the new pieces, so they are the ones whose edges
    // must be rewritten.
    if (p == n) {
      touched_.insert(touched_.end(), created_.begin(), created_.end());
    } else {
      touched_.push_back(p);
    }
  }
  // A node with several edges into n is listed once for each; the first visit rewrites them all
  // and the later ones find none.
  for (const ClassIndex q : touched_) {
    edge_scratch_.clear();
    std::int32_t cursor = g_.check_cursor(q);
    std::int32_t j = 0;
    for (std::size_t i = 0; i < g_.edge_count(q); ++i) {
      const RefinedEdge e = g_.edge(q, i);
      if (e.target == no_class) {
        // A gap before the cursor pulls it back by one.
        if (j < cursor) --cursor;
        continue;
      }
      if (e.target != n) {
        edge_scratch_.push_back(e);
        ++j;
        continue;
      }
      const TransitionIndex t = edge_transition(e.label);
      // The cursor moves back to the first rewritten edge. From there on j exceeds it, so it stays
      // put even though one edge may become several: targets 5, none, n, 8 with cursor 3 become 5,
      // two pieces, 8 with cursor 1.
      cursor = cursor < 0 ? j : std::min(cursor, j);
      for (const ClassIndex c : outcome_nodes_) {
        // A piece that q cannot reach gets no edge, so the edge into n may turn into none, one or
        // several.
        if (!edge_holds(q, t, c)) continue;
        g_.add_predecessor(c, q);
        edge_scratch_.push_back(RefinedEdge{settings_.inclusion ? fresh_label(t) : to_check_label(t), c});
      }
      ++j;
    }
    g_.set_check_cursor(q, cursor);
    g_.set_edges(q, edge_scratch_);
  }
}

// ---------------------------------------------------------------------------
// Sweeps

template <classes::ClassState S>
void ClassRefinement<S>::first_sweep(ClassIndex root) {
  // Walks breadth first, with walk_ as both the queue and the record of the nodes reached.
  // Predecessor lists are started afresh: the first edge into a node makes it live with that one
  // predecessor, and later edges add to the list.
  visit_reset();
  walk_.clear();
  walk_.push_back(root);
  visited_[root] = 1;
  g_.set_live(root);
  for (std::size_t w = 0; w < walk_.size(); ++w) {
    const ClassIndex n = walk_[w];
    std::int32_t unused = 0;
    // The loop below indexes visited_ by target without testing for no_class, so entries without a
    // target must be gone first.
    if (compact_edge_array(g_.edges(n), 0, edge_scratch_, unused)) g_.set_edges(n, edge_scratch_);
    g_.set_queued(n, false);
    ++state_.live_count;
    g_.set_check_cursor(n, -1);
    expand(n, current_);
    bool marked = false;
    for (std::size_t i = 0; i < g_.edge_count(n); ++i) {
      const RefinedEdge e = g_.edge(n, i);
      if (!visited_[e.target]) {
        visited_[e.target] = 1;
        g_.set_live(e.target, n);
        walk_.push_back(e.target);
      } else {
        g_.add_predecessor(e.target, n);
      }
      const TransitionIndex t = edge_transition(e.label);
      // Edges before the first possible cut keep their label. From that edge on all are marked
      // without a test: if the second of four may cut, the last three are marked and the cursor is
      // 1.
      if (!marked && no_firability_split(net_.intervals, current_, t)) continue;
      g_.set_edge(n, i, RefinedEdge{to_check_label(t), e.target});
      if (!marked) {
        marked = true;
        g_.set_check_cursor(n, static_cast<std::int32_t>(i));
        enqueue_back(n);
      }
    }
  }
  if (settings_.inclusion) store_.reenter_classes(walk_);
}

template <classes::ClassState S>
void ClassRefinement<S>::rebuild(ClassIndex root) {
  // All flags of queued nodes are cleared first, so that a node the walk no longer reaches loses
  // its place in the queue. The walk sets the flag again for reached nodes with work left.
  for (const ClassIndex n : front_) g_.set_queued(n, false);
  for (const ClassIndex n : back_) g_.set_queued(n, false);
  g_.set_live(root);
  g_.set_queued(root, false);
  state_.queued = 0;
  state_.live_count = 0;
  visit_reset();
  walk_.clear();
  walk_.push_back(root);
  visited_[root] = 1;
  for (std::size_t w = 0; w < walk_.size(); ++w) {
    const ClassIndex n = walk_[w];
    ++state_.live_count;
    g_.set_queued(n, g_.check_cursor(n) >= 0);
    for (std::size_t i = 0; i < g_.edge_count(n); ++i) {
      const ClassIndex t = g_.edge(n, i).target;
      // Edges are not compacted here, unlike in the first sweep, so gaps have to be skipped.
      if (t == no_class) continue;
      if (!visited_[t]) {
        visited_[t] = 1;
        g_.set_live(t, n);
        g_.set_queued(t, false);
        walk_.push_back(t);
      } else {
        g_.add_predecessor(t, n);
      }
    }
  }
  store_.reenter_classes(walk_);
  // Filters the lists by the flags the walk has just set, which keeps their order, and counts the
  // queue anew from what remains.
  const auto keep = [&](std::vector<ClassIndex>& list) {
    std::erase_if(list, [&](ClassIndex n) { return !g_.queued(n); });
    state_.queued += static_cast<std::int32_t>(list.size());
  };
  keep(front_);
  keep(back_);
}

template <classes::ClassState S>
void ClassRefinement<S>::end_sweep() {
  // Without statistics the counters are left alone; run resets the split count itself before a
  // rebuild.
  if (!settings_.stats) return;
  state_.splits_before_sweep += state_.splits_since_sweep;
  state_.splits_since_sweep = 0;
  state_.dead_at_sweep = nodes() - state_.live_count;
  print_statistics();
}

// ---------------------------------------------------------------------------
// The ends

template <classes::ClassState S>
void ClassRefinement<S>::settle_edges(ClassIndex n) {
  // Edges are rewritten in place, so indices stay valid, and one that fails keeps its slot with no
  // target. Predecessor lists are not updated.
  for (std::size_t i = g_.edge_count(n); i-- > 0;) {
    const RefinedEdge e = g_.edge(n, i);
    if (e.target == no_class) continue;
    const TransitionIndex t = edge_transition(e.label);
    g_.set_edge(n, i, RefinedEdge{t, edge_holds(n, t, e.target) ? e.target : no_class});
  }
}

// Builds the initial class again and looks among the present pieces of n for the one with the same
// domain. Comparing domains is enough, because a piece takes its marking and data word from the
// class it was cut from.
template <classes::ClassState S>
ClassIndex ClassRefinement<S>::find_initial_class(ClassIndex n) {
  classes::InitialData data;
  if constexpr (data_states) data.module = net_.data_module.get();
  const classes::InitialClass start =
      classes::initial_class<classes::TimeBounds>(net_, settings_.initial, workspace_, initial_, data);
  if (start.status != classes::InitialClassStatus::ok) {
    throw InternalError("the initial class cannot be built again, please report it");
  }
  std::vector<ClassIndex> candidates;
  list_scratch_.assign(1, n);
  g_.expand_replaced_nodes(list_scratch_, candidates);
  for (const ClassIndex c : candidates) {
    if (classes::compare_class_domains(g_.domain(c), start.domain)) return c;
  }
  err_ << "unexpected case (explore-U.clean)\n";
  err_.flush();
  throw Bye{};
}

template <classes::ClassState S>
ClassIndex ClassRefinement<S>::run(ClassIndex strong_root, ExplorationOutcome& outcome) {
  outcome = ExplorationOutcome{};
  // Under inclusion the initial class may have been absorbed by a larger one, whose node then
  // serves as the root.
  ClassIndex root = settings_.inclusion ? g_.unabsorbed(strong_root) : strong_root;
  first_sweep(root);
  end_sweep();
  try {
    for (;;) {
      // With rebuild_splits at 0 the graph is swept again before every pop.
      if (static_cast<std::uint32_t>(state_.splits_since_sweep) >= settings_.rebuild_splits) {
        if (settings_.stats) {
          state_.loops += state_.loop_batch;
          state_.loop_batch = 0;
          print_statistics();
          err_ << "--------------------------\n";
          err_.flush();
        }
        state_.splits_before_sweep += state_.splits_since_sweep;
        state_.splits_since_sweep = 0;
        // A split may have retired the root, and a walk from a retired node would find no edges.
        if (settings_.inclusion && !g_.live(root)) root = find_initial_class(root);
        rebuild(root);
        end_sweep();
      }
      ClassIndex n = no_class;
      if (!pop(n)) break;
      g_.set_queued(n, false);
      if (settings_.stats && ++state_.loop_batch == 1000) {
        state_.loops += state_.loop_batch;
        state_.loop_batch = 0;
        print_statistics();
      }
      --state_.queued;
      // A node split while it was still queued is thrown away here, before the limits are looked
      // at.
      if (g_.retired(n)) continue;
      if (limit_reached()) {
        outcome = ExplorationOutcome{OutcomeKind::limit};
        break;
      }
      if (!check_node_u(n)) continue;
      ++state_.splits_since_sweep;
      refine_classes_u(n);
      // The order matters for a piece of a class with an edge to itself: it is in both lists, gets
      // queued at the back first, and is then passed over by enqueue_front.
      for (const ClassIndex c : touched_) enqueue_back(c);
      for (const ClassIndex c : created_) enqueue_front(c);
    }
  } catch (const MarkingBoundReached& reached) {
    outcome = ExplorationOutcome{OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(reached.place)};
  } catch (const BoundOverflow&) {
    outcome = ExplorationOutcome{OutcomeKind::other};
  }
  if (outcome.is_completed() && settings_.stats) {
    state_.loops += state_.loop_batch;
    state_.loop_batch = 0;
    print_statistics();
  }
  // A run stopped by a limit or by the marking bound still has its root settled. A BoundOverflow
  // during that settling falls through to the message below, like one from the loop.
  if (outcome.kind != OutcomeKind::other) {
    try {
      return finish(root, strong_root);
    } catch (const BoundOverflow&) {
      outcome = ExplorationOutcome{OutcomeKind::other};
    }
  }
  // A time bound left its 30 bits: the refinement failed, and its graph is
  // only counted from a live root, never settled nor written.
  err_ << bound_overflow_message(Activity::exploring) << '\n';
  err_.flush();
  return live_root(root, strong_root);
}

// Without inclusion the root is returned as it came in. Otherwise absorption is followed first,
// and a node that was split is traced to the piece holding the initial class.
template <classes::ClassState S>
ClassIndex ClassRefinement<S>::live_root(ClassIndex root, ClassIndex strong_root) {
  if (!settings_.inclusion) return strong_root;
  const ClassIndex n = g_.unabsorbed(root);
  return g_.live(n) ? n : find_initial_class(n);
}

template <classes::ClassState S>
ClassIndex ClassRefinement<S>::finish(ClassIndex root, ClassIndex strong_root) {
  try {
    const ClassIndex n = live_root(root, strong_root);
    settle_edges(n);
    return n;
  } catch (const MarkingBoundReached&) {
    // Every firing of the graph passed the -b test when the strong
    // construction made it; a retry would fail the same way.
    throw InternalError("a firing of the refined graph went past the marking bound, please report it");
  }
}

// The member definitions are in this source file, so both forms have to be instantiated here for
// other files to link against them.
template class ClassRefinement<classes::ClassState::marking>;
template class ClassRefinement<classes::ClassState::data>;

}  // namespace vesk::refinement
