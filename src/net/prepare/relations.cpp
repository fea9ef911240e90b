/*
 * Turns the relation entries held by the transition nodes into one table of rows per relation
 * kind. Entries are filtered by kind, set as bits in a square matrix with the holder as row and
 * the target as column, then unpacked into rows. Only the priority kind is closed transitively and
 * searched for cycles. Nodes must already be numbered, since columns come from their status.
 */
#include "net/prepare/relations.hpp"

#include <ostream>

#include "net/failures.hpp"
#include "net/list_helpers.hpp"

namespace vesk {

namespace {

void write_line(std::ostream& err, std::string_view text) {
  err << text << '\n';
  err.flush();
}

// Guards the matrix, whose set does no range check: a null target, a place, or a status outside
// 0..n-1 raises InternalError instead of touching a wrong bit.
std::size_t target_index(const NetNode* target, std::size_t n) {
  if (target == nullptr || !is_transition(*target) || target->status < 0 ||
      static_cast<std::size_t>(target->status) >= n) {
    throw InternalError("relation to a transition outside the net, please report it");
  }
  return static_cast<std::size_t>(target->status);
}

}  // namespace

void RelationMatrix::add_row(std::size_t i, std::size_t k) {
  std::uint64_t* to = &bits_[i * words_];
  const std::uint64_t* from = &bits_[k * words_];
  // Handles 64 columns per step; adding a row to itself changes nothing.
  for (std::size_t w = 0; w < words_; ++w) to[w] |= from[w];
}

RelationRow RelationMatrix::row(std::size_t i) const {
  RelationRow out(n_);
  for (std::size_t j = 0; j < n_; ++j) out[j] = get(i, j) ? 1 : 0;
  return out;
}

void close_priority_relation(RelationMatrix& matrix) {
  // Transitive closure on packed rows: after step k every path through
  // intermediates 0..k is an entry.
  const std::size_t n = matrix.size();
  // The pivot k has to be the outer loop. With 0 over 1 and 1 over 2, step k = 1 finds bit (0, 1)
  // and adds row 1 to row 0, which gives 0 over 2.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      if (matrix.get(i, k)) matrix.add_row(i, k);
    }
  }
}

// Needs the closed matrix: before closure the diagonal shows only a transition related directly to
// itself, not a longer cycle.
std::optional<std::size_t> find_priority_cycle(const RelationMatrix& matrix) {
  for (std::size_t i = matrix.size(); i-- > 0;) {
    if (matrix.get(i, i)) return i;
  }
  return std::nullopt;
}

std::vector<const NetNode*> check_relation_kind(RelationKind kind, std::span<const Relation> relations,
                                                bool iptpn, std::ostream& err) {
  std::vector<const NetNode*> targets;
  // Entries are stored oldest first; the list order is newest first.
  for (auto it = relations.rbegin(); it != relations.rend(); ++it) {
    if (it->kind == kind) targets.push_back(it->target);
  }
  // Priority entries pass with or without "IPTPN"; the other kinds are refused as soon as one
  // transition holds such an entry.
  if (!targets.empty() && !iptpn && kind != RelationKind::Priority) {
    write_line(err, kind == RelationKind::Disabling ? "disabling arcs not allowed in this version, sorry"
                                                    : "enabling arcs not allowed in this version, sorry");
    throw Bye{};
  }
  return targets;
}

TransitionRelation build_transition_relation(RelationKind kind, std::span<NetNode* const> transitions,
                                             std::span<const std::string> transition_names,
                                             const PrepareOptions& options, NetFlags& flags,
                                             std::ostream& err) {
  const std::size_t n = transitions.size();
  // Returning here skips check_relation_kind too, so under -pr a disabling or enabling entry is
  // dropped and not refused.
  if (options.forget_priorities || !flags.has_relations) {
    if (flags.has_relations) {
      write_line(err, "WARNING: priorities forgotten");
      flags.has_relations = false;
      flags.mode_description += " -pr";
    }
    return tabulate_string_array([](std::size_t) { return RelationRow{}; }, n);
  }
  RelationMatrix matrix(n);
  for (std::size_t t = 0; t < n; ++t) {
    const auto targets =
        check_relation_kind(kind, transition_node(*transitions[t]).relations, options.iptpn, err);
    // Two entries naming the same target set the same bit, so duplicates leave one relation.
    for (const NetNode* target : targets) matrix.set(t, target_index(target, n));
  }
  if (kind == RelationKind::Priority) {
    // Closing must come before the search, and the rows returned below then hold indirect
    // priorities as well as direct ones.
    close_priority_relation(matrix);
    if (const auto cycle = find_priority_cycle(matrix)) {
      write_line(err, "found cycle involving " + transition_names[*cycle] + " in priority relation");
      throw Bye{};
    }
  }
  return tabulate_string_array([&](std::size_t i) { return matrix.row(i); }, n);
}

}  // namespace vesk
