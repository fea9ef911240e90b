#include "explore/steps/step_graph.hpp"

#include <algorithm>
#include <ostream>

#include "graph/progress.hpp"

namespace vesk::steps {

namespace {

// Why an edge step did not give a target.
enum class EdgeStop : std::uint8_t { none, limit, ended };

class Builder {
 public:
  Builder(const StepNet& net, const persistent::TransitionComponents& components, const StepSettings& settings)
      : net_(net),
        components_(components),
        settings_(settings),
        scratch_(net.transition_count),
        rule_(settings.rule) {}

  StepGraph run() {
    if (!settings_.explore) {
      g_.outcome = {OutcomeKind::no_reach};
      return std::move(g_);
    }
    if (start()) {
      if (rule_ == StepRule::Vq) {
        breadth_first(true);
      } else if (settings_.depth_first) {
        if (settings_.liveness) depth_first_components(); else depth_first_plain();
      } else {
        breadth_first(false);
      }
      const bool breadth = rule_ == StepRule::Vq || !settings_.depth_first;
      if (breadth && settings_.liveness && g_.outcome.is_completed()) {
        g_.component_count = step_graph_components(g_.store, g_.root);
      }
    }
    if (statistics()) graph::erase_progress_line(*settings_.error);
    g_.distinct_steps = effects_.count();
    return std::move(g_);
  }

 private:
  bool stopping() const { return settings_.stopping_test > 0; }

  // Stores the initial marking; false when the exploration ends before.
  bool start() {
    if (settings_.marking_bound >= 1) {
      for (const MarkingCell& c : net_.initial) {
        if (c.count > settings_.marking_bound) {
          g_.outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(c.place)};
          return false;
        }
      }
    }
    const InsertAnswer a = g_.store.insert(net_.initial, no_entry, stopping());
    g_.root = a.entry;
    time_ = start_time_limit(settings_.time_limit);
    g_.states = 1;
    g_.transitions = 0;
    return true;
  }

  // Lists the steps of e into its edges; false (with the outcome set) when
  // the enabling limits end the exploration.
  bool expand(EntryRef e) {
    const EnablingOutcome o = net_.enabled(g_.store.marking(e), enabled_);
    if (o.status == EnablingStatus::multienabledness_overflow) {
      g_.outcome = {OutcomeKind::mbound_overflow, static_cast<std::uint32_t>(o.transition)};
      return false;
    }
    if (o.status == EnablingStatus::too_few_enabled) {
      g_.outcome = {OutcomeKind::fbound_underflow};
      return false;
    }
    if (rule_ == StepRule::Vq) note_fired();
    enabled_u_.assign(enabled_.begin(), enabled_.end());
    compute_covering_steps(settings_.observable, components_, enabled_u_, rule_, scratch_, steps_);
    g_.store.set_edges_from(e, steps_);
    return true;
  }

  void note_fired() {
    for (TransitionIndex t : enabled_) {
      if (fired_[static_cast<std::size_t>(t)] == 0) {
        fired_[static_cast<std::size_t>(t)] = 1;
        --unseen_;
      }
    }
  }

  bool limit_reached() {
    if (g_.count_limit_reached) return true;
    if (settings_.state_limit > 0 && g_.states >= settings_.state_limit) {
      g_.count_limit_reached = true;
      return true;
    }
    return time_limit_expired(time_);
  }

  // Fires edge i of e and records its target. Returns the stop reason.
  EdgeStop edge_step(EntryRef e, std::size_t i, InsertAnswer& answer) {
    if (limit_reached()) {
      g_.outcome = {OutcomeKind::limit};
      return EdgeStop::limit;
    }
    const StepEdge edge = g_.store.edges(e)[i];
    const auto step = g_.store.step(edge);
    SparseMarkingView effect;
    if (step.size() == 1) {
      effect = net_.effect(step[0]);
    } else {
      sorted_.assign(step.begin(), step.end());
      std::sort(sorted_.begin(), sorted_.end());
      effect = effects_.effect(sorted_, net_.effect);
    }
    if (settings_.marking_bound > 0) {
      if (const auto place = add_marking_delta_bounded(effect, g_.store.marking(e), settings_.marking_bound,
                                                       successor_)) {
        g_.outcome = {OutcomeKind::pbound_overflow, static_cast<std::uint32_t>(*place)};
        return EdgeStop::ended;
      }
    } else {
      merge_sparse_sum(effect, g_.store.marking(e), successor_);
    }
    answer = g_.store.insert(successor_, e, stopping());
    g_.store.edges(e)[i].target = answer.entry;
    ++g_.transitions;
    if (answer.kind == InsertKind::existing) return EdgeStop::none;
    ++g_.states;
    if (answer.kind == InsertKind::witness) {
      g_.outcome = {OutcomeKind::unbounded, 0, answer.entry, answer.covered};
      return EdgeStop::ended;
    }
    return EdgeStop::none;
  }

  void store_progress_line() {
    graph::print_store_progress_line(*settings_.error, store_progress_, g_.states, settings_.inclusion);
  }

  void progress_line() { graph::print_progress_line(*settings_.error, progress_, g_.states, g_.transitions); }

  // -Vq's own line: also written once every transition has been seen, and
  // 1000 states apart.
  void unseen_line() {
    if (g_.states < unseen_threshold_ && unseen_ != 0) return;
    *settings_.error << graph::erase_line << unseen_threshold_ << " states, " << unseen_ << " unseen";
    settings_.error->flush();
    unseen_threshold_ += 1000;
  }

  bool statistics() const { return settings_.statistics && settings_.error != nullptr; }

  // States are taken in creation order, which is the order of the queue.
  void breadth_first(bool quasi_liveness) {
    if (quasi_liveness) {
      fired_.assign(net_.transition_count, 0);
      unseen_ = static_cast<std::int32_t>(net_.transition_count);
    }
    for (EntryRef s = g_.root; s < g_.store.size(); ++s) {
      if (quasi_liveness) {
        if (statistics()) unseen_line();
        if (unseen_ == 0) {
          g_.outcome = {OutcomeKind::quasi_live};
          return;
        }
      } else if (statistics()) {
        store_progress_line();
      }
      if (!expand(s)) return;
      for (std::size_t i = 0; i < g_.store.entry(s).edges_count; ++i) {
        InsertAnswer a;
        const EdgeStop stop = edge_step(s, i, a);
        if (stop == EdgeStop::ended) return;
        if (stop == EdgeStop::limit) {
          frontier(s + 1);
          return;
        }
      }
    }
  }

  // After a limit: the states still queued get their edges, none fired.
  void frontier(EntryRef from) {
    for (EntryRef q = from; q < g_.store.size(); ++q) {
      if (!expand(q)) return;
    }
  }

  void depth_first_plain() {
    EntryRef s = g_.root;
    g_.store.entry(s).seq = 0;
    if (!expand(s)) {
      g_.root = no_entry;
      g_.states = 0;
      return;
    }
    std::size_t i = 0;
    for (;;) {
      if (i < g_.store.entry(s).edges_count) {
        if (statistics()) progress_line();
        InsertAnswer a;
        if (edge_step(s, i, a) != EdgeStop::none) return;
        if (a.kind == InsertKind::existing) {
          ++i;
          continue;
        }
        g_.store.entry(s).seq = static_cast<std::int32_t>(i + 1);
        const EntryRef w = a.entry;
        g_.store.entry(w).seq = 0;
        if (!expand(w)) return;
        s = w;
        i = 0;
        continue;
      }
      const EntryRef p = g_.store.entry(s).link;
      if (p == no_entry) return;
      s = p;
      i = static_cast<std::size_t>(g_.store.entry(p).seq);
    }
  }

  void depth_first_components() {
    struct Frame {
      std::int32_t edge;
      EntryRef entry;
    };
    std::vector<Frame> calls;
    EntryRef top = no_entry;  // component stack, threaded through the links
    Frame current{-1, g_.root};
    std::int32_t counter = -1;
    for (;;) {
      EntryRef e = current.entry;
      std::size_t i;
      if (current.edge < 0) {
        if (!expand(e)) return;
        g_.store.entry(e).link = top;
        top = e;
        i = 0;
      } else {
        const EntryRef w = g_.store.edges(e)[static_cast<std::size_t>(current.edge)].target;
        StepEntry& en = g_.store.entry(e);
        en.seq = std::min(en.seq, g_.store.entry(w).seq);
        i = static_cast<std::size_t>(current.edge) + 1;
      }
      bool descended = false;
      while (i < g_.store.entry(e).edges_count) {
        if (statistics()) progress_line();
        InsertAnswer a;
        if (edge_step(e, i, a) != EdgeStop::none) return;
        if (a.kind == InsertKind::existing) {
          const StepEntry& w = g_.store.entry(a.entry);
          if (w.component < 0) {
            StepEntry& en = g_.store.entry(e);
            en.seq = std::min(en.seq, w.seq);
          }
          ++i;
          continue;
        }
        calls.push_back({static_cast<std::int32_t>(i), e});
        current = {-1, a.entry};
        descended = true;
        break;
      }
      if (descended) continue;
      StepEntry& en = g_.store.entry(e);
      if (en.seq == en.number) {
        const std::int32_t k = ++counter;
        while (top != no_entry && g_.store.entry(top).number >= en.number) {
          StepEntry& t = g_.store.entry(top);
          top = t.link;
          t.link = no_entry;
          t.component = k;
        }
        g_.component_count = k + 1;
      }
      if (calls.empty()) return;
      current = calls.back();
      calls.pop_back();
    }
  }

  const StepNet& net_;
  const persistent::TransitionComponents& components_;
  const StepSettings& settings_;
  CoveringStepScratch scratch_;
  StepRule rule_;
  StepGraph g_;
  StepEffects effects_;
  TimeLimitContext time_;
  std::vector<TransitionIndex> enabled_;
  std::vector<std::uint32_t> enabled_u_;
  std::vector<std::uint32_t> sorted_;
  SparseMarking successor_;
  StepList steps_;
  std::vector<std::uint8_t> fired_;
  std::int32_t unseen_ = 0;
  graph::StoreProgressCounters store_progress_;
  graph::ProgressCounters progress_;
  std::int32_t unseen_threshold_ = 10000;
};

}  // namespace

StepGraph build_covering_step_graph(const StepNet& net, const persistent::TransitionComponents& components,
                                    const StepSettings& settings) {
  return Builder(net, components, settings).run();
}

std::int32_t step_graph_components(StepStore& store, EntryRef root) {
  if (root == no_entry || root >= store.size()) return 0;
  const std::uint32_t n = store.size();
  std::vector<std::int32_t> index(n, -1);
  std::vector<std::int32_t> low(n, -1);
  std::vector<EntryRef> stack;
  std::vector<std::uint8_t> on_stack(n, 0);
  struct Frame {
    EntryRef v;
    std::uint32_t next_edge;
  };
  std::vector<Frame> frames;
  std::int32_t counter = -1;
  std::int32_t components = 0;
  auto open = [&](EntryRef v) {
    index[v] = low[v] = ++counter;
    stack.push_back(v);
    on_stack[v] = 1;
    frames.push_back({v, 0});
  };
  open(root);
  while (!frames.empty()) {
    Frame& f = frames.back();
    const EntryRef v = f.v;
    const auto edges = store.edges(v);
    if (f.next_edge < edges.size()) {
      const EntryRef w = edges[f.next_edge++].target;
      if (w >= n) continue;
      if (index[w] < 0) {
        open(w);
      } else if (on_stack[w]) {
        low[v] = std::min(low[v], index[w]);
      }
      continue;
    }
    frames.pop_back();
    if (low[v] == index[v]) {
      const std::int32_t k = components++;
      EntryRef t;
      do {
        t = stack.back();
        stack.pop_back();
        on_stack[t] = 0;
        store.entry(t).component = k;
      } while (t != v);
    }
    if (!frames.empty()) {
      const EntryRef parent = frames.back().v;
      low[parent] = std::min(low[parent], low[v]);
    }
  }
  return components;
}

}  // namespace vesk::steps
