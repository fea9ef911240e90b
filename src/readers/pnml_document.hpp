#pragma once
// What the XML parser's callbacks make of the events of one PNML document:
// places and transitions are declared into the target net when their
// elements end; arcs are only collected, to be resolved once the whole
// document is known.
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/parsed_net.hpp"
#include "readers/pnml_values.hpp"

namespace vesk::readers {

// The element names the reader knows; every other name is Other.
enum class PnmlTag : std::uint8_t {
  Other,
  Pnml,
  Net,
  Page,
  Place,
  Transition,
  Arc,
  Name,
  Text,
  Label,
  InitialMarking,
  Inscription,
  Type,
  Delay,
  Interval,
  Cn
};

// An arc as collected. Its texts lie in the document's arc text store from
// `begin` on, at offsets from there: the source and target identifiers, then
// the last type and inscription texts the arc gave; an arc that gave none
// has "regular" and "1".
struct PendingArc {
  static constexpr std::uint32_t none = 0xffffffffu;
  std::size_t begin = 0;
  std::uint32_t source_end = 0;  // the target identifier follows
  std::uint32_t target_end = 0;
  std::uint32_t type_at = none;
  std::uint32_t type_end = none;
  std::uint32_t weight_at = none;
  std::uint32_t weight_end = none;
};

// The element identifiers of the declared places and transitions, each to
// its node (whose address the net's name tree keeps), in one open-addressed
// table: every arc looks up two of them. The identifiers are kept in one
// text, and a slot holds its node, so a lookup reads one slot and a few
// bytes of that text; the arcs look up the slots of arcs further on first.
class PnmlIdNodes {
 public:
  static std::uint64_t hash(std::string_view id);
  // Keeps the node first given for an identifier.
  void insert(std::string_view id, NetNode& node);
  NetNode* find(std::string_view id, std::uint64_t hash) const;
  NetNode* find(std::string_view id) const { return find(id, hash(id)); }
  // Starts loading the slot where a lookup of that hash begins.
  void prefetch(std::uint64_t hash) const;
  void clear();

 private:
  struct Slot {
    std::uint64_t hash = 0;
    NetNode* node = nullptr;  // null when free
    std::uint32_t at = 0;     // the identifier in ids_
    std::uint32_t length = 0;
  };
  std::size_t probe(std::string_view id, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t used_ = 0;
  std::string ids_;
};

enum class PnmlRecordKind : std::uint8_t { Net, Place, Transition, Arc };

// One open recognised element. Texts are replaced whole when the element
// that carries them ends. Records are reused from element to element, so
// their texts keep their room.
struct PnmlOpenRecord {
  PnmlRecordKind kind = PnmlRecordKind::Net;
  std::string id;
  std::string name_text;
  std::string label_text;
  std::string marking_text = "0";
  std::string closure_text;
  std::string lower_text;
  std::string upper_text = "w";
  PendingArc arc;
};

class PnmlDocument {
 public:
  PnmlDocument(ParsedNet& target, std::ostream& err) : target_(target), err_(err) {}

  void start_element(std::string_view name, const char** attributes);
  void end_element();
  void character_data(std::string_view data);

  FailureCell& first_failure() { return first_failure_; }
  // Set when a callback met a failure that ends the run at once (its
  // message is written): the feeding must stop.
  bool stopped() const { return stopped_; }

  // Adds the collected arcs to the target net, the last arc of the document
  // first. Writes the message and raises Bye on the first arc that fails.
  void resolve_arcs();

 private:
  bool path_is(std::initializer_list<PnmlTag> chain) const;
  PnmlOpenRecord* top_record(PnmlRecordKind kind);
  PnmlOpenRecord& open_record(PnmlRecordKind kind, const char* id);
  void close_record() { --open_count_; }
  // Appends a text of the arc being collected; false (failure written) when
  // the arc's texts outgrow their offsets.
  bool add_arc_text(const PendingArc& arc, std::string_view text, std::uint32_t& at, std::uint32_t& end);
  std::string_view arc_text(const PendingArc& arc, std::uint32_t at, std::uint32_t end) const {
    return std::string_view(arc_texts_).substr(arc.begin + at, end - at);
  }
  void fail_now(std::string_view message);
  void declare_place_record(const PnmlOpenRecord& record);
  void declare_transition_record(const PnmlOpenRecord& record);
  void apply_marking(NetNode& place, std::string_view name, std::string_view marking_text);
  void resolve_arc(const PendingArc& arc, NetNode* source, NetNode* target);

  ParsedNet& target_;
  std::ostream& err_;
  std::vector<PnmlTag> element_path_;         // outermost first
  std::vector<PnmlOpenRecord> open_records_;  // the first open_count_ are open
  std::size_t open_count_ = 0;
  std::string text_;
  int text_depth_ = 0;  // open "text" and "cn" elements: only their content is kept
  // Document order; grown in blocks, never copied to a larger array.
  std::deque<PendingArc> pending_arcs_;
  std::string arc_texts_;
  PnmlIdNodes id_nodes_;
  FailureCell first_failure_;
  bool stopped_ = false;
};

}  // namespace vesk::readers
