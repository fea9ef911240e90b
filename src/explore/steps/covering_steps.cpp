/*
 * Turns the enabled transitions of one state into the list of steps to fire from it. The
 * transitions are first grouped by component: a component enabled as a whole becomes a complete
 * cluster, any other gives its enabled members as solo transitions. The rule then decides how the
 * clusters combine: one pick from each, the one-transition clusters joined into a single step, or
 * members fired alone. The working lists sit in the caller's scratch object and are overwritten by
 * later calls, so the result is what lands in the step list.
 */
#include "explore/steps/covering_steps.hpp"

#include <algorithm>

#include "net/failures.hpp"

namespace vesk::steps {

namespace {

using Cluster = std::span<const uint32_t>;

// The product of `clusters`: one pick per cluster. Each cluster in turn
// prefixes each of its picks to every step built so far, so a step lists the
// pick of the last cluster first.
void append_product(std::span<const Cluster> clusters, CoveringStepScratch& scratch, StepList& steps) {
  // Starting from one empty step, clusters {1,2} and {3,4} give [1], [2] and then [3,1], [3,2],
  // [4,1], [4,2]. An empty cluster leaves no step at all, while an empty list of clusters leaves
  // the one empty step, so callers have to rule that case out.
  StepList* current = &scratch.product_a;
  StepList* next = &scratch.product_b;
  current->clear();
  current->push_back({});
  for (const Cluster& c : clusters) {
    next->clear();
    for (uint32_t x : c) {
      for (size_t i = 0; i < current->size(); ++i) {
        scratch.work.clear();
        scratch.work.push_back(x);
        const auto s = (*current)[i];
        scratch.work.insert(scratch.work.end(), s.begin(), s.end());
        next->push_back(scratch.work);
      }
    }
    std::swap(current, next);
  }
  for (size_t i = 0; i < current->size(); ++i) steps.push_back((*current)[i]);
}

void append_singles(std::span<const uint32_t> ts, StepList& steps) {
  for (uint32_t t : ts) steps.push_single(t);
}

void append_step(std::span<const uint32_t> step, StepList& steps) {
  if (!step.empty()) steps.push_back(step);
}

}  // namespace

// 1 has no rule and falls to the default with the other unknown numbers; run_covering_steps turns
// that into an internal error.
std::optional<StepRule> step_rule_of(int32_t variant) {
  switch (variant) {
    case 0: return StepRule::V;
    case 2: return StepRule::Qp;
    case 3: return StepRule::Q;
    case 4: return StepRule::Qc;
    case 5: return StepRule::Qz;
    case 6: return StepRule::Qb;
    case 7: return StepRule::Vl;
    case 8: return StepRule::Vf;
    case 9: return StepRule::Vo;
    case 10: return StepRule::Vq;
    default: return std::nullopt;
  }
}

// The result owns its numbers, so it stays valid when the list is cleared for another state.
std::vector<std::vector<uint32_t>> StepList::to_vectors() const {
  std::vector<std::vector<uint32_t>> out;
  for (size_t i = 0; i < size(); ++i) {
    const auto s = (*this)[i];
    out.emplace_back(s.begin(), s.end());
  }
  return out;
}

void compute_covering_steps(std::span<const uint8_t> observable, const TransitionComponents& components,
                            std::span<const uint32_t> enabled, StepRule rule, CoveringStepScratch& sc,
                            StepList& steps) {
  steps.clear();
  if (enabled.empty()) return;

  // Grouping: each enabled transition's component is either enabled as a
  // whole (a complete cluster) or contributes its enabled members alone.
  if (++sc.stamp == 0) {
    std::fill(sc.grouped_stamp.begin(), sc.grouped_stamp.end(), 0);
    sc.stamp = 1;
  }
  const uint32_t in_rest = sc.stamp;
  for (uint32_t t : enabled) sc.grouped_stamp[t] = in_rest;
  sc.complete.clear();
  sc.solo.clear();
  sc.solo_offsets.assign(1, 0);
  for (uint32_t t : enabled) {
    // Members lose their mark when their component is collected, so a component is handled once,
    // at its first enabled member.
    if (sc.grouped_stamp[t] != in_rest) continue;
    const Cluster members = components.members(t);
    const auto solo_start = sc.solo.size();
    for (uint32_t m : members) {
      if (sc.grouped_stamp[m] == in_rest) {
        sc.solo.push_back(m);
        sc.grouped_stamp[m] = 0;
      }
    }
    // With 1, 2 and 5 enabled and components {1,2} and {5,6}, the first is complete and its
    // members are taken back out of solo, while 5 stays as a solo group.
    if (sc.solo.size() - solo_start == members.size()) {
      sc.solo.resize(solo_start);
      sc.complete.push_back(members);
    } else {
      sc.solo_offsets.push_back(static_cast<uint32_t>(sc.solo.size()));
    }
  }

  // P: the solo groups, the one found last first.
  std::vector<uint32_t>& p = sc.p;
  p.clear();
  // The groups are reversed but the order inside each is kept: solo 5, 7, 9 with offsets 0, 2, 3
  // gives 9, 5, 7.
  for (size_t g = sc.solo_offsets.size() - 1; g-- > 0;) {
    p.insert(p.end(), sc.solo.begin() + sc.solo_offsets[g], sc.solo.begin() + sc.solo_offsets[g + 1]);
  }
  // Without a complete cluster the rule makes no difference. Past this point k is not empty, so s
  // or o has an entry, which the o.front() of Qb relies on.
  if (sc.complete.empty()) {
    append_singles(p, steps);
    return;
  }

  // K: the complete clusters, the one found last first.
  std::vector<Cluster>& k = sc.clusters;
  k.assign(sc.complete.rbegin(), sc.complete.rend());
  std::vector<uint32_t>& s = sc.s;  // transitions of one-transition clusters, K order
  std::vector<Cluster>& o = sc.o;   // clusters of two or more, K order
  s.clear();
  o.clear();
  for (const Cluster& c : k) {
    if (c.size() == 1)
      s.push_back(c[0]);
    else
      o.push_back(c);
  }
  std::vector<uint32_t>& rev_s = sc.rev_s;
  rev_s.assign(s.rbegin(), s.rend());
  std::vector<Cluster>& rev_o = sc.rev_o;
  rev_o.assign(o.rbegin(), o.rend());
  // Numbers past the end of observable count as unobserved.
  auto observed = [&](uint32_t t) { return t < observable.size() && observable[t] != 0; };

  switch (rule) {
    case StepRule::V:
    case StepRule::Vq:
      append_singles(p, steps);
      append_product(k, sc, steps);
      break;
    case StepRule::Qp: append_product(k, sc, steps); break;
    // Q and Qc differ only when both kinds of cluster exist: Q then fires the one-transition
    // clusters as one step, Qc takes the product of the larger ones.
    case StepRule::Q:
      if (!s.empty())
        append_step(rev_s, steps);
      else
        append_product(rev_o, sc, steps);
      break;
    case StepRule::Qc:
      if (!o.empty())
        append_product(rev_o, sc, steps);
      else
        append_step(rev_s, steps);
      break;
    case StepRule::Qz:
      if (o.empty()) {
        append_step(rev_s, steps);
      } else {
        // Only the larger cluster found first is used: with s = 3, 4 and that cluster {7,8}, the
        // steps are [3,4,7] and [3,4,8].
        for (uint32_t x : o.back()) {
          sc.u.assign(s.begin(), s.end());
          sc.u.push_back(x);
          steps.push_back(sc.u);
        }
      }
      break;
    case StepRule::Qb:
      if (!s.empty()) {
        append_step(rev_s, steps);
      } else {
        const Cluster* smallest = &o.front();
        for (const Cluster& c : o) {
          // The <= lets a later cluster win a tie, so of sizes 3, 2, 2 the last is taken.
          if (c.size() <= smallest->size()) smallest = &c;
        }
        append_singles(*smallest, steps);
      }
      break;
    case StepRule::Vl: {
      for (const Cluster& c : k) {
        for (uint32_t x : c) {
          if (observed(x)) steps.push_single(x);
        }
      }
      append_singles(p, steps);
      // Every cluster reduced to its unobservable transitions; `hidden`
      // is filled first so that the spans into it stay valid.
      std::vector<uint32_t>& hidden = sc.hidden;
      hidden.clear();
      for (const Cluster& c : k) {
        for (uint32_t x : c) {
          if (!observed(x)) hidden.push_back(x);
        }
      }
      std::vector<Cluster>& reduced = sc.reduced;
      reduced.clear();
      size_t start = 0;
      for (const Cluster& c : k) {
        // Uses the same test and cluster order as the filling loop, so start lands on each
        // cluster's first entry. A fully observed cluster gets an empty span, and the product then
        // adds no step.
        const size_t count =
            static_cast<size_t>(std::count_if(c.begin(), c.end(), [&](uint32_t x) { return !observed(x); }));
        reduced.emplace_back(hidden.data() + start, count);
        start += count;
      }
      append_product(reduced, sc, steps);
      break;
    }
    case StepRule::Vf: {
      std::vector<Cluster>& silent = sc.reduced;
      silent.clear();
      for (const Cluster& c : k) {
        if (std::any_of(c.begin(), c.end(), observed))
          append_singles(c, steps);
        else
          silent.push_back(c);
      }
      append_singles(p, steps);
      // A product of no clusters would add one empty step, hence the test.
      if (!silent.empty()) append_product(silent, sc, steps);
      break;
    }
    case StepRule::Vo: {
      append_singles(p, steps);
      std::vector<uint32_t>& u = sc.u;
      u.clear();
      for (uint32_t x : s) {
        if (!observed(x)) u.push_back(x);
      }
      std::vector<uint32_t>& f = sc.f;
      f.clear();
      for (uint32_t x : rev_s) {
        if (observed(x)) f.push_back(x);
      }
      // Each entry of f fires together with all of u. With s = 3, 4, 5, only 4 observed and no
      // larger cluster, u is 3, 5 and f is 4, giving [5,3] and [4,3,5].
      for (const Cluster& c : rev_o) f.insert(f.end(), c.begin(), c.end());
      if (f.empty()) {
        append_step(u, steps);
      } else {
        sc.hidden.assign(u.rbegin(), u.rend());
        append_step(sc.hidden, steps);
        for (uint32_t x : f) {
          sc.hidden.assign(1, x);
          sc.hidden.insert(sc.hidden.end(), u.begin(), u.end());
          steps.push_back(sc.hidden);
        }
      }
      break;
    }
    default: throw InternalError("control shouldn't reach here");
  }
}

}  // namespace vesk::steps
