/*
 * Works out which transitions can be fired from a marking given as one count per place, under one
 * of three forms of rule. Each form starts from the same ascending candidate list and narrows it.
 * Coverability tests lower bounds with omega allowed for, then stopwatch conditions. The other two
 * share the full enabling test, its limits and the data module's filter; then one applies
 * priorities and stopwatch conditions, while the other looks for a smaller cluster to stand for
 * the whole list. No state is kept between calls: results and working space live in the caller's
 * vectors.
 */
#include "explore/marking/expansion.hpp"

#include <algorithm>
#include <limits>

namespace vesk::marking {

namespace {

// The lower bound is inclusive and the upper one exclusive: lower 1 with upper 3 admits counts 1
// and 2.
bool holds(const PlaceCondition& c, std::int32_t count) {
  return count >= c.lower && (!c.bounded || count < c.upper);
}

constexpr std::int32_t unbounded_degree = std::numeric_limits<std::int32_t>::max();

// 0 when a condition fails; unbounded_degree when no condition bounds it.
std::int32_t enabling_degree(std::span<const PlaceCondition> conditions,
                             std::span<const std::int32_t> dense) {
  std::int32_t degree = unbounded_degree;
  for (const PlaceCondition& c : conditions) {
    const std::int32_t count = dense[c.place];
    if (!holds(c, count)) return 0;
    // With consumed 3, a count of 7 gives 2; a second place giving 1 brings the degree down to 1.
    // A zero divisor sets no limit and must be skipped before the division.
    const std::int32_t divisor = c.bounded ? c.lower : c.consumed;
    if (divisor != 0) degree = std::min(degree, count / divisor);
  }
  return degree;
}

// Coverability: omega meets every lower bound; upper bounds are not read.
bool enabled_with_omega(std::span<const PlaceCondition> conditions, std::span<const std::int32_t> dense) {
  for (const PlaceCondition& c : conditions) {
    const std::int32_t count = dense[c.place];
    if (count == omega_count) continue;
    // A lower bound below 1 fails on a finite count, even zero, so a condition that passes here
    // lies on a marked place.
    if (c.lower < 1 || count < c.lower) return false;
  }
  return true;
}

void keep_stopwatch_enabled(const ExplorationNet& net, std::span<const std::int32_t> dense,
                            std::vector<std::int32_t>& list) {
  if (!net.has_stopwatch_conditions()) return;
  std::erase_if(list, [&](std::int32_t t) {
    return !stopwatch_conditions_hold(net, dense, static_cast<std::uint32_t>(t));
  });
}

}  // namespace

// A transition without stopwatch conditions passes.
bool stopwatch_conditions_hold(const ExplorationNet& net, std::span<const std::int32_t> dense,
                               std::uint32_t t) {
  for (const PlaceCondition& c : net.stopwatch(t)) {
    if (!holds(c, dense[c.place])) return false;
  }
  return true;
}

namespace {

// The transitions that may be enabled in dense, ascending.
void candidate_transitions(const ExplorationNet& net, std::span<const std::int32_t> dense,
                           std::vector<std::int32_t>& out) {
  out.clear();
  for (const std::uint32_t t : net.unwatched()) out.push_back(static_cast<std::int32_t>(t));
  const std::uint32_t places = net.place_count();
  for (std::uint32_t p = 0; p < places; ++p) {
    if (dense[p] == 0) continue;
    for (const std::uint32_t t : net.watched_on(p)) out.push_back(static_cast<std::int32_t>(t));
  }
  // The order matters to callers: the overflow report and the cluster search both rely on
  // ascending numbers. Duplicates are not removed, so the net must list a transition only once
  // among the unwatched and watched ones.
  std::sort(out.begin(), out.end());
}

}  // namespace

ExpansionOutcome enabled_transitions(const ExplorationNet& net, const ExpansionRule& rule,
                                     std::span<const std::int32_t> dense, std::vector<std::int32_t>& out) {
  // Only the transitions watched on a marked place can be enabled: the
  // others are never looked at.
  candidate_transitions(net, dense, out);
  const bool limits = rule.multienabledness_limit > 0 || rule.enabled_lower_bound > 0;
  std::size_t kept = 0;
  bool overflow = false;
  std::uint32_t highest_overflow = 0;
  // The list is filtered in place: kept never passes the read position, so only entries already
  // read are overwritten.
  for (const std::int32_t t : out) {
    const auto conditions = net.enabling(static_cast<std::uint32_t>(t));
    if (!limits) {
      bool enabled = true;
      for (const PlaceCondition& c : conditions) {
        if (!holds(c, dense[c.place])) {
          enabled = false;
          break;
        }
      }
      if (enabled) out[kept++] = t;
      continue;
    }
    const std::int32_t degree = enabling_degree(conditions, dense);
    if (degree == 0) continue;
    if (rule.multienabledness_limit > 0 && degree != unbounded_degree &&
        degree > rule.multienabledness_limit) {
      // The highest such transition is the one reported.
      overflow = true;
      // Candidates come in ascending order, so the last write leaves the highest number.
      highest_overflow = static_cast<std::uint32_t>(t);
    }
    out[kept++] = t;
  }
  out.resize(kept);
  if (overflow) return {ExpansionStatus::multienabledness_overflow, highest_overflow};
  // This counts enabled transitions before the module, priorities or stopwatch conditions remove
  // some. An overflow takes precedence over it.
  if (rule.enabled_lower_bound > 0 && out.size() < static_cast<std::size_t>(rule.enabled_lower_bound)) {
    return {ExpansionStatus::too_few_enabled, 0};
  }
  return {};
}

void keep_admitted(const StateData& data, std::vector<std::int32_t>& list) {
  if (data.module != nullptr) data.module->keep_admitted(list, data.word);
}

ExpansionOutcome expand_marking(const ExplorationNet& net, const ExpansionRule& rule,
                                std::span<const std::int32_t> dense, std::vector<std::int32_t>& out,
                                std::vector<std::int32_t>& scratch, const StateData& data) {
  switch (rule.form) {
    case ExpansionForm::coverability: {
      // An enabled transition needs its tokens on marked places (omega
      // among them), so it is watched on one of them.
      candidate_transitions(net, dense, out);
      std::erase_if(out, [&](std::int32_t t) {
        return !enabled_with_omega(net.enabling(static_cast<std::uint32_t>(t)), dense);
      });
      keep_stopwatch_enabled(net, dense, out);
      return {};
    }
    case ExpansionForm::reachability: {
      const ExpansionOutcome o = enabled_transitions(net, rule, dense, out);
      // On a failed limit, out still holds the enabled list, unfiltered.
      if (o.status != ExpansionStatus::ok) return o;
      keep_admitted(data, out);
      if (rule.priorities && out.size() > 1) {
        scratch.assign(out.begin(), out.end());
        out.clear();
        for (const std::int32_t t : scratch) {
          bool withheld = false;
          // The test runs against the full copy, so a withheld transition still withholds others:
          // if 1 withholds 2 and 2 withholds 3, only 1 stays.
          for (const std::int32_t u : scratch) {
            if (u != t && net.withholds(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(u),
                                        rule.disabling_blocks)) {
              withheld = true;
              break;
            }
          }
          if (!withheld) out.push_back(t);
        }
      }
      // Stopwatch conditions come after priorities, so a transition they remove has already
      // withheld its rivals.
      keep_stopwatch_enabled(net, dense, out);
      return {};
    }
    case ExpansionForm::persistent_set: {
      const ExpansionOutcome o = enabled_transitions(net, rule, dense, out);
      if (o.status != ExpansionStatus::ok) return o;
      keep_admitted(data, out);
      if (out.size() <= 1) return o;
      // Each cluster with an enabled member is examined once, through its
      // lowest enabled member; the smallest complete one wins if it is
      // smaller than the enabled list (the first one of that size).
      const std::vector<std::int32_t> enabled = out;
      // This views a cluster inside the rule and is read only if best_length has dropped below the
      // enabled count.
      std::span<const std::uint32_t> best;
      std::size_t best_length = enabled.size();
      std::vector<std::int32_t>& candidates = scratch;
      candidates.assign(enabled.begin(), enabled.end());
      while (!candidates.empty()) {
        const auto t = static_cast<std::uint32_t>(candidates.front());
        const std::span<const std::int32_t> rest(candidates.data() + 1, candidates.size() - 1);
        const std::span<const std::uint32_t> cluster = t < rule.clusters.size()
                                                           ? std::span<const std::uint32_t>(rule.clusters[t])
                                                           : std::span<const std::uint32_t>();
        const auto in_rest = [&](std::uint32_t u) {
          return std::find(rest.begin(), rest.end(), static_cast<std::int32_t>(u)) != rest.end();
        };
        // Complete means that the other members are all enabled and still waiting. With 1, 2, 5, 7
        // enabled, cluster {1, 2, 3} fails on 3; then {5, 7} passes and replaces the four.
        const bool complete = std::all_of(cluster.begin(), cluster.end(),
                                          [&](std::uint32_t u) { return u == t || in_rest(u); });
        if (complete && cluster.size() < best_length) {
          best = cluster;
          best_length = cluster.size();
          if (best_length < 2) break;
        }
        // The front is not in rest, so each round shortens the list and the loop ends.
        std::vector<std::int32_t> next;
        for (const std::int32_t u : rest) {
          if (std::find(cluster.begin(), cluster.end(), static_cast<std::uint32_t>(u)) == cluster.end()) {
            next.push_back(u);
          }
        }
        candidates.swap(next);
      }
      if (best_length < enabled.size()) {
        // Members keep the cluster's own order, which need not be ascending.
        out.assign(best.begin(), best.end());
      } else {
        out = enabled;
      }
      return {};
    }
  }
  return {};
}

}  // namespace vesk::marking
