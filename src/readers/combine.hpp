#pragma once
// The net-combining operations of the net script: fusion of transitions and
// of places by labels (the compositions "sync", "merge" and "chain"), label
// renaming ("ren"), retargeting of relations after a fusion, and the copies
// that move a net's arcs onto its places and back.
//
// Arc and relation lists are kept as the net model keeps them: the vector
// holds the entries oldest first, so "the front of a list" is the back of
// its vector.
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/parsed_net.hpp"

namespace vesk::readers {

// For each label met during one fusion walk: the live nodes of the result
// that carried it when the walk first met it, in descending name order (they
// are absorbed at that moment). A label without partners is kept too.
using PartnerCache = std::unordered_map<std::string, std::vector<NetNode*>>;

// One fused pair of a transition fusion walk.
struct FusionRecord {
  std::string partner_name;  // the absorbed transition of the result
  std::string source_name;   // the source transition's suffixed name
  NetNode* fused;            // the transition that replaces both
};

// (old label, new label); a new label "" removes the label.
struct LabelRenaming {
  std::string old_label;
  std::string new_label;
};

// Copies the source, every name followed by the suffix, into the result.
// Unless copy_only, a labelled transition is fused instead with every live
// transition of the result bearing its label (the partners are absorbed);
// the fused transition is named source name + suffix + "|" + partner name.
// The relations that the copies carry are references by name, bound by
// rename_in_transitions. Records are appended oldest first.
void fuse_transitions_by_label(const ParsedNet& source, std::string_view suffix, ParsedNet& result,
                               bool copy_only, PartnerCache& cache, std::vector<FusionRecord>& records,
                               std::ostream& err);

// Rebinds the relations of the result's live transitions after a fusion
// step: an entry naming a fused-away transition fans out into one entry per
// transition that replaced it; any other entry is bound by name.
void rename_in_transitions(ParsedNet& result, const std::vector<FusionRecord>& records, std::ostream& err);

// The place-sided counterpart of fuse_transitions_by_label: the source's
// arcs are recorded on its places, and labelled places are fused.
void fuse_places_by_label(const ParsedNet& source, std::string_view suffix, ParsedNet& result,
                          PartnerCache& cache, std::ostream& err);

// For every live labelled node the first renaming of its label applies (the
// list is in the order it is read: the last written renaming first).
void rename_labels(ParsedNet& net, const std::vector<LabelRenaming>& renamings);

// Copies of a net under the same names, with its arcs recorded on its places
// (absorbed transitions dropped) or back on its transitions (absorbed places
// dropped).
void copy_net_arcs_on_places(const ParsedNet& source, ParsedNet& target, std::ostream& err);
void copy_net_arcs_on_transitions(const ParsedNet& source, ParsedNet& target, std::ostream& err);

}  // namespace vesk::readers
