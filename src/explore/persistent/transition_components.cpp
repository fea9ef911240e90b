/*
 * Partitions the transitions of a net into groups linked by mutual dependency. The conditions and
 * effects of the net are first reduced to place lists per transition, which are then inverted into
 * transition lists per place. An iterative Tarjan search walks the relation by asking that
 * inverted index for the next dependent transition, and each finished group goes to a builder that
 * stores all groups back to back. The relation is written twice, as a pairwise test and as index
 * lookups, and the two must agree.
 */
#include "explore/persistent/transition_components.hpp"

#include <algorithm>
#include <limits>

#include "explore/marking/exploration_net.hpp"

namespace vesk::persistent {

namespace {

// Walks both lists in step, always advancing the side with the smaller place, so both must be
// sorted by place. For {1, 4} and {2, 4} it passes 1, then 2, and meets at 4. An empty list meets
// nothing.
template <typename A, typename B, typename KeyA, typename KeyB>
bool sorted_lists_meet(const std::vector<A>& a, const std::vector<B>& b, KeyA key_a, KeyB key_b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    const uint32_t x = key_a(*i);
    const uint32_t y = key_b(*j);
    if (x == y) return true;
    if (x < y)
      ++i;
    else
      ++j;
  }
  return false;
}

uint32_t plain_place(uint32_t p) { return p; }
uint32_t bound_place(const PlaceBound& b) { return b.place; }

// The transitions that touch each place in each of the four ways the relation
// looks at, each list in increasing transition order. With them the next
// transition dependent on v is found without testing every pair.
struct PlaceIncidence {
  std::vector<std::vector<uint32_t>> consumers;  // place in input_places
  std::vector<std::vector<uint32_t>> producers;  // place in output_places
  std::vector<std::vector<uint32_t>> uppers;     // place in upper_bound_places
  std::vector<std::vector<uint32_t>> lowers;     // place in lower_bound_places

  explicit PlaceIncidence(const DependencyInputs& in) {
    // One more than the largest place mentioned. Lookups use places from the same inputs, so they
    // stay inside the tables; with no places at all the tables are empty.
    uint32_t places = 0;
    const uint32_t n = in.transition_count();
    auto widen = [&](uint32_t p) { places = std::max(places, p + 1); };
    for (uint32_t t = 0; t < n; ++t) {
      for (uint32_t p : in.input_places[t]) widen(p);
      for (uint32_t p : in.output_places[t]) widen(p);
      for (const PlaceBound& b : in.conditions.upper_bound_places[t]) widen(b.place);
      for (const PlaceBound& b : in.conditions.lower_bound_places[t]) widen(b.place);
    }
    consumers.resize(places);
    producers.resize(places);
    uppers.resize(places);
    lowers.resize(places);
    // Going through t in increasing order is what leaves each list sorted, and first_from relies
    // on that for its binary search.
    for (uint32_t t = 0; t < n; ++t) {
      for (uint32_t p : in.input_places[t]) consumers[p].push_back(t);
      for (uint32_t p : in.output_places[t]) producers[p].push_back(t);
      for (const PlaceBound& b : in.conditions.upper_bound_places[t]) uppers[b.place].push_back(t);
      for (const PlaceBound& b : in.conditions.lower_bound_places[t]) lowers[b.place].push_back(t);
    }
  }
};

// Serves both as "no transition" and as "no component yet". Being the largest value, it loses to
// any real index in std::min.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Smallest element of `list` that is at least `from` and not `self`.
uint32_t first_from(const std::vector<uint32_t>& list, uint32_t from, uint32_t self) {
  // One step past self is enough because a transition occurs once in a list. With {2, 5, 7}, from
  // 5 and self 5, the answer is 7.
  auto it = std::lower_bound(list.begin(), list.end(), from);
  if (it != list.end() && *it == self) ++it;
  return it == list.end() ? kNone : *it;
}

// Keeps a reference to the inputs and the pointer to the test, so both must outlive the scan.
class DependencyScan {
 public:
  DependencyScan(const DependencyInputs& inputs, const IndependenceTest* independent)
      : in_(inputs), incidence_(inputs), independent_(independent) {}

  // The first transition w >= from, w != v, that depends on v; kNone if none.
  uint32_t next_dependent(uint32_t v, uint32_t from) const {
    const uint32_t plain = next_plain_dependent(v, from);
    if (independent_ == nullptr) return plain;
    // The module can add links but not remove them, so it is asked just about candidates before
    // the plain answer. With from 2 and a plain answer of 6 it is asked about 2 to 5, and 6 is
    // returned if it calls them all independent.
    const uint32_t end = plain == kNone ? in_.transition_count() : plain;
    for (uint32_t w = from; w < end; ++w) {
      if (w != v && !(*independent_)(v, w)) return w;
    }
    return plain;
  }

 private:
  // Takes the minimum over the index lists that match the five tests of transitions_dependent. A
  // change to one of the two functions needs the same change in the other.
  uint32_t next_plain_dependent(uint32_t v, uint32_t from) const {
    uint32_t best = kNone;
    auto consider = [&](const std::vector<uint32_t>& list) {
      best = std::min(best, first_from(list, from, v));
    };
    for (uint32_t p : in_.input_places[v]) {
      consider(incidence_.consumers[p]);
      consider(incidence_.lowers[p]);
    }
    for (const PlaceBound& b : in_.conditions.lower_bound_places[v]) consider(incidence_.consumers[b.place]);
    for (const PlaceBound& b : in_.conditions.upper_bound_places[v]) consider(incidence_.producers[b.place]);
    for (uint32_t p : in_.output_places[v]) consider(incidence_.uppers[p]);
    return best;
  }

  const DependencyInputs& in_;
  PlaceIncidence incidence_;
  const IndependenceTest* independent_;
};

}  // namespace

// Fills the table group by group. Group c occupies members_ from offsets_[c] up to offsets_[c +
// 1], which is why offsets_ starts with a 0. Adding {2, 0} and then {1} gives offsets 0, 2, 3 and
// members 2, 0, 1.
class ComponentBuilder {
 public:
  explicit ComponentBuilder(uint32_t n) {
    table_.component_of_.assign(n, kNone);
    table_.offsets_.push_back(0);
  }
  bool has_component(uint32_t t) const { return table_.component_of_[t] != kNone; }
  void add(std::span<const uint32_t> members) {
    const auto id = static_cast<uint32_t>(table_.offsets_.size() - 1);
    for (uint32_t t : members) {
      table_.component_of_[t] = id;
      table_.members_.push_back(t);
    }
    table_.offsets_.push_back(static_cast<uint32_t>(table_.members_.size()));
  }
  // Moves the table out, so the builder must not be used afterwards.
  TransitionComponents take() { return std::move(table_); }

 private:
  TransitionComponents table_;
};

TransitionComponents TransitionComponents::from_lists(uint32_t transition_count,
                                                      const std::vector<std::vector<uint32_t>>& lists) {
  ComponentBuilder builder(transition_count);
  // A transition left out of the lists would keep kNone as its component, which members() cannot
  // use as an index.
  for (const auto& list : lists) builder.add(list);
  return builder.take();
}

// Symmetric in v and w: the first test is its own mirror, and the other four form two mirrored
// pairs. Two transitions that merely produce into the same place, or merely test it, are not
// linked.
bool transitions_dependent(const DependencyInputs& in, uint32_t v, uint32_t w) {
  const auto& up = in.conditions.upper_bound_places;
  const auto& low = in.conditions.lower_bound_places;
  return sorted_lists_meet(in.input_places[v], in.input_places[w], plain_place, plain_place) ||
         sorted_lists_meet(up[v], in.output_places[w], bound_place, plain_place) ||
         sorted_lists_meet(low[v], in.input_places[w], bound_place, plain_place) ||
         sorted_lists_meet(up[w], in.output_places[v], bound_place, plain_place) ||
         sorted_lists_meet(low[w], in.input_places[v], bound_place, plain_place);
}

TransitionComponents compute_transition_components(const DependencyInputs& inputs,
                                                   const IndependenceTest* independent) {
  const uint32_t n = inputs.transition_count();
  ComponentBuilder builder(n);
  if (n == 0) return builder.take();

  const DependencyScan scan(inputs, independent);
  // -1 marks a transition not yet visited; visit numbers start at 0.
  std::vector<int32_t> index(n, -1);
  std::vector<int32_t> lowlink(n, -1);
  std::vector<uint32_t> stack;  // Tarjan's stack of open transitions
  struct Frame {
    uint32_t v;
    uint32_t next;  // first candidate not yet scanned
  };
  std::vector<Frame> frames;
  int32_t counter = -1;

  auto open = [&](uint32_t v) {
    ++counter;
    index[v] = counter;
    lowlink[v] = counter;
    stack.push_back(v);
    frames.push_back({v, 0});
  };

  // The test comes before the decrement, so the unsigned counter visits n - 1 down to 0 and then
  // stops.
  for (uint32_t root = n; root-- > 0;) {
    if (index[root] >= 0) continue;
    open(root);
    while (!frames.empty()) {
      Frame& f = frames.back();
      const uint32_t v = f.v;
      const uint32_t w = f.next < n ? scan.next_dependent(v, f.next) : kNone;
      if (w != kNone) {
        // The resume point is saved before open(w), since pushing a frame may move the vector that
        // f refers to.
        f.next = w + 1;
        if (index[w] < 0) {
          open(w);  // invalidates f
        } else if (!builder.has_component(w)) {
          // A w without a component is still on the stack, so it can belong to v's group; one in a
          // finished group cannot and is ignored. Reading lowlink[w] where the textbook reads
          // index[w] still yields the number of an open transition, so the same roots are found.
          lowlink[v] = std::min(lowlink[v], lowlink[w]);
        }
        continue;
      }
      frames.pop_back();
      // Nothing reachable from v leads to an older open transition, so v and whatever lies above
      // it on the stack form a complete group.
      if (lowlink[v] == index[v]) {
        // Visit numbers grow from the bottom of the stack to the top, so this stops at v itself.
        // With numbers 0, 1, 3, 4 on the stack and v numbered 3, the last two are taken.
        auto first = stack.end();
        while (first != stack.begin() && index[*(first - 1)] >= index[v]) --first;
        // The span points into the stack, so the builder has to copy the members before the erase
        // below.
        builder.add(std::span<const uint32_t>(&*first, static_cast<size_t>(stack.end() - first)));
        stack.erase(first, stack.end());
      }
      if (!frames.empty()) {
        const uint32_t parent = frames.back().v;
        // Stands in for the return from a recursive call. If v has just closed a group, its
        // lowlink is larger than the parent's and changes nothing.
        lowlink[parent] = std::min(lowlink[parent], lowlink[v]);
      }
    }
  }
  return builder.take();
}

}  // namespace vesk::persistent

namespace vesk::persistent {

// One condition can feed both tables. The lists keep the order of net.enabling(t), so they are
// sorted by place only if that is. A lower bound of 0 asks for no tokens and is left out.
ConditionPlaceTables condition_place_tables(const marking::ExplorationNet& net) {
  ConditionPlaceTables tables;
  const uint32_t n = net.transition_count();
  tables.upper_bound_places.resize(n);
  tables.lower_bound_places.resize(n);
  for (uint32_t t = 0; t < n; ++t) {
    for (const marking::PlaceCondition& c : net.enabling(t)) {
      if (c.bounded) tables.upper_bound_places[t].push_back({c.place, c.upper});
      if (c.lower > 0) tables.lower_bound_places[t].push_back({c.place, c.lower});
    }
  }
  return tables;
}

DependencyInputs dependency_inputs(const marking::ExplorationNet& net) {
  DependencyInputs d;
  const uint32_t n = net.transition_count();
  d.input_places.resize(n);
  d.output_places.resize(n);
  d.conditions = condition_place_tables(net);
  for (uint32_t t = 0; t < n; ++t) {
    std::vector<MarkingCell> pre;
    for (const marking::PlaceCondition& c : net.enabling(t)) {
      if (c.consumed > 0) {
        d.input_places[t].push_back(c.place);
        pre.push_back({static_cast<PlaceIndex>(c.place), c.consumed});
      }
    }
    // Output places: where effect + input is not zero.
    for (const MarkingCell& c : merge_sparse_sum(net.effect(t), pre)) {
      d.output_places[t].push_back(static_cast<uint32_t>(c.place));
    }
  }
  return d;
}

TransitionComponents net_transition_components(const marking::ExplorationNet& net) {
  const DependencyInputs inputs = dependency_inputs(net);
  const DataModuleBinding* module = net.data_module();
  if (module == nullptr) return compute_transition_components(inputs);
  // The wrapper lives in this frame and is passed by address, which holds because the search is
  // finished when the call returns.
  const IndependenceTest independent = [module](uint32_t v, uint32_t w) { return module->independent(v, w); };
  return compute_transition_components(inputs, &independent);
}

std::vector<std::vector<std::uint32_t>> cluster_table(const TransitionComponents& components) {
  std::vector<std::vector<std::uint32_t>> table(components.transition_count());
  for (std::uint32_t t = 0; t < components.transition_count(); ++t) {
    const auto m = components.members(t);
    table[t].assign(m.begin(), m.end());
  }
  return table;
}

}  // namespace vesk::persistent
