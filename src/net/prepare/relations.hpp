#pragma once
// The three relations between transitions (priority, disabling, enabling),
// built from the relation entries of the transition nodes.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/net.hpp"
#include "net/parsed_net.hpp"
#include "net/prepare/prepare.hpp"

namespace vesk {

// A square boolean matrix, one bit per entry, rows packed in 64-bit words.
class RelationMatrix {
 public:
  explicit RelationMatrix(std::size_t n) : n_(n), words_((n + 63) / 64), bits_(n * words_, 0) {}
  std::size_t size() const { return n_; }
  bool get(std::size_t i, std::size_t j) const { return (bits_[i * words_ + j / 64] >> (j % 64) & 1u) != 0; }
  void set(std::size_t i, std::size_t j) { bits_[i * words_ + j / 64] |= std::uint64_t{1} << (j % 64); }
  // row i |= row k
  void add_row(std::size_t i, std::size_t k);
  RelationRow row(std::size_t i) const;

 private:
  std::size_t n_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
};

// The transitive closure, in place.
void close_priority_relation(RelationMatrix& matrix);

// The highest index on a cycle (a true diagonal entry of the closed matrix).
std::optional<std::size_t> find_priority_cycle(const RelationMatrix& matrix);

// The targets of the entries of that kind, in list order. An entry of the
// disabling or enabling kind without "IPTPN" writes "disabling arcs not
// allowed in this version, sorry" (or "enabling ...") and raises Bye.
std::vector<const NetNode*> check_relation_kind(RelationKind kind, std::span<const Relation> relations,
                                                bool iptpn, std::ostream& err);

// One pass: n empty rows when the relations are forgotten (-pr, with its
// warning the first time) or the net has none; else n rows of n entries,
// closed and checked for cycles for the priority kind. transition_names are
// the quoted names, for the cycle message.
TransitionRelation build_transition_relation(RelationKind kind, std::span<NetNode* const> transitions,
                                             std::span<const std::string> transition_names,
                                             const PrepareOptions& options, NetFlags& flags,
                                             std::ostream& err);

}  // namespace vesk
