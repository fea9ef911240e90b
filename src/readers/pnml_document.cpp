/*
 * Builds a net from the start, text and end events of an XML parser. A stack of element tags tells
 * where the parser is, records hold what has been read of the open net, place, transition or arc,
 * and the end of a place or transition declares its node and files it under its id. Arcs may name
 * nodes that come later, so they are kept as offsets into one text buffer until resolve_arcs runs
 * after the last event. Handlers do not raise: fail_now writes its message and stops the run,
 * while other failures are stored in first_failure_ for the caller.
 */
#include "readers/pnml_document.hpp"

#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <ostream>

#include "net/failures.hpp"

namespace vesk::readers {

namespace {

// Switching on the length first leaves at most five comparisons for a name. Unknown names become
// Other, which still goes on the path, so a known element inside an unknown one does not match the
// expected chains.
PnmlTag tag_of(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name == "cn") return PnmlTag::Cn;
      break;
    case 3:
      if (name == "net") return PnmlTag::Net;
      if (name == "arc") return PnmlTag::Arc;
      break;
    case 4:
      if (name == "pnml") return PnmlTag::Pnml;
      if (name == "page") return PnmlTag::Page;
      if (name == "name") return PnmlTag::Name;
      if (name == "text") return PnmlTag::Text;
      if (name == "type") return PnmlTag::Type;
      break;
    case 5:
      if (name == "place") return PnmlTag::Place;
      if (name == "label") return PnmlTag::Label;
      if (name == "delay") return PnmlTag::Delay;
      break;
    case 8:
      if (name == "interval") return PnmlTag::Interval;
      break;
    case 10:
      if (name == "transition") return PnmlTag::Transition;
      break;
    case 11:
      if (name == "inscription") return PnmlTag::Inscription;
      break;
    case 14:
      if (name == "initialMarking") return PnmlTag::InitialMarking;
      break;
    default: break;
  }
  return PnmlTag::Other;
}

const char* find_attribute(const char** attributes, const char* wanted) {
  // Expat passes names and values alternately and ends the array with a null pointer, hence the
  // step of two.
  for (const char** a = attributes; a != nullptr && *a != nullptr; a += 2) {
    if (std::strcmp(a[0], wanted) == 0) return a[1];
  }
  return nullptr;
}

// May raise because arcs are resolved after parsing, with no expat frame on the stack. Being
// noreturn, it also lets resolve_arc use a value right after the check that rejects a missing one.
[[noreturn]] void fail_arc(std::ostream& err, std::string_view message) {
  err << message << '\n';
  err.flush();
  throw Bye{};
}

using enum PnmlTag;

}  // namespace

// The chain is written innermost element first and must match the whole path, not a part of it:
// {Place, Page, Net, Pnml} does not match a place inside a page inside another page. The size test
// also keeps the loop within the path.
bool PnmlDocument::path_is(std::initializer_list<PnmlTag> chain) const {
  if (element_path_.size() != chain.size()) return false;
  auto path = element_path_.rbegin();
  for (const PnmlTag tag : chain) {
    if (*path++ != tag) return false;
  }
  return true;
}

// Returns to its caller, which must leave by itself; the handlers then ignore further events
// because stopped_ is set.
void PnmlDocument::fail_now(std::string_view message) {
  err_ << message << '\n';
  err_.flush();
  stopped_ = true;
}

// A null result means that the run has already been stopped with a message, so callers just skip
// their work.
PnmlOpenRecord* PnmlDocument::top_record(PnmlRecordKind kind) {
  if (open_count_ == 0 || open_records_[open_count_ - 1].kind != kind) {
    fail_now(pnml_internal_error("element record"));
    return nullptr;
  }
  return &open_records_[open_count_ - 1];
}

PnmlOpenRecord& PnmlDocument::open_record(PnmlRecordKind kind, const char* id) {
  // Records are reused by position, so a new one is added only when the nesting is deeper than
  // before. A reused record still holds the previous element's values, which is why each field is
  // reset here.
  if (open_count_ == open_records_.size()) open_records_.emplace_back();
  PnmlOpenRecord& record = open_records_[open_count_++];
  record.kind = kind;
  record.id = id;
  record.name_text.clear();
  record.label_text.clear();
  // The defaults stand for elements that may be absent: no initial marking means "0", no upper
  // bound means "w".
  record.marking_text = "0";
  record.closure_text.clear();
  record.lower_text.clear();
  record.upper_text = "w";
  record.arc = PendingArc{};
  return record;
}

// Appends to the shared buffer and gives back offsets counted from the arc's begin, which fit 32
// bits however large the buffer grows. With begin 100, source "p1" and target "t12", the source
// ends at 2 and the target at 5, and a weight "3" then takes 5 to 6.
bool PnmlDocument::add_arc_text(const PendingArc& arc, std::string_view text, std::uint32_t& at,
                                std::uint32_t& end) {
  const std::size_t from = arc_texts_.size() - arc.begin;
  // Keeps real offsets below none, the value that marks a text as absent.
  if (from + text.size() >= PendingArc::none) {
    fail_now(out_of_memory_message(Activity::reading));
    return false;
  }
  arc_texts_.append(text);
  at = static_cast<std::uint32_t>(from);
  end = static_cast<std::uint32_t>(from + text.size());
  return true;
}

void PnmlDocument::start_element(std::string_view name, const char** attributes) {
  if (stopped_) return;
  const PnmlTag tag = tag_of(name);
  // Pushed before the switch, because the chains below include the element itself.
  element_path_.push_back(tag);

  const auto required = [&](const char* attribute) -> const char* {
    const char* value = find_attribute(attributes, attribute);
    if (value == nullptr) {
      fail_now("missing attribute \"" + std::string(attribute) + "\" in pnml element " + std::string(name));
    }
    return value;
  };
  const auto open_node = [&](PnmlRecordKind kind) {
    const char* id = required("id");
    if (id == nullptr) return;
    open_record(kind, id);
  };

  switch (tag) {
    case Net:
      if (path_is({Net, Pnml})) return open_node(PnmlRecordKind::Net);
      break;
    case Place:
      if (path_is({Place, Page, Net, Pnml})) return open_node(PnmlRecordKind::Place);
      break;
    case Transition:
      if (path_is({Transition, Page, Net, Pnml})) return open_node(PnmlRecordKind::Transition);
      break;
    case Arc:
      if (path_is({Arc, Page, Net, Pnml})) {
        const char* id = required("id");
        // A missing attribute ends the chain, so at most one message is written.
        const char* source = id ? required("source") : nullptr;
        const char* target = source ? required("target") : nullptr;
        if (target == nullptr) return;
        PendingArc& arc = open_record(PnmlRecordKind::Arc, id).arc;
        arc.begin = arc_texts_.size();
        std::uint32_t at = 0;
        // The start offset is dropped on purpose: the source begins at 0 and the target where the
        // source ends. That holds only while these two are the first texts added for the arc.
        if (!add_arc_text(arc, source, at, arc.source_end)) return;
        add_arc_text(arc, target, at, arc.target_end);
        return;
      }
      break;
    case Type:
      if (path_is({Type, Arc, Page, Net, Pnml})) {
        const char* value = required("value");
        if (value == nullptr) return;
        if (PnmlOpenRecord* arc = top_record(PnmlRecordKind::Arc)) {
          add_arc_text(arc->arc, value, arc->arc.type_at, arc->arc.type_end);
        }
        return;
      }
      break;
    case Interval:
      if (path_is({Interval, Delay, Transition, Page, Net, Pnml})) {
        const char* closure = required("closure");
        if (closure == nullptr) return;
        if (PnmlOpenRecord* transition = top_record(PnmlRecordKind::Transition)) {
          // The bounds follow as content of nested elements; the closure text alone later tells
          // that an interval was written.
          transition->closure_text = closure;
        }
        return;
      }
      break;
    case Text:
    case Cn:
      // Only the content of these elements is ever read: collecting nothing
      // outside them keeps the text buffer as small as one element's content.
      text_.clear();
      // Counts the open text and cn elements on the path; end_element takes one off for each, so
      // zero means that character data can be ignored.
      ++text_depth_;
      return;
    default: break;
  }
}

// Expat may deliver one element's content in several pieces, so the characters are appended. Tabs
// and newlines are dropped, spaces are kept.
void PnmlDocument::character_data(std::string_view data) {
  if (stopped_ || text_depth_ == 0) return;
  for (const char c : data) {
    if (c != '\t' && c != '\n') text_ += c;
  }
}

// The closing tag is taken from the path, not from the event; expat has already checked that tags
// match. The path is popped last, since the tests need the element still on it.
void PnmlDocument::end_element() {
  if (stopped_ || element_path_.empty()) return;
  const PnmlTag tag = element_path_.back();
  const auto record_text = [&](PnmlRecordKind kind, std::string PnmlOpenRecord::*field) {
    // The member pointer picks which text of the open record is filled, so one helper serves
    // names, labels and markings.
    if (PnmlOpenRecord* record = top_record(kind)) record->*field = text_;
  };

  switch (tag) {
    case Net:
      if (path_is({Net, Pnml})) {
        if (PnmlOpenRecord* net = top_record(PnmlRecordKind::Net)) {
          target_.name = std::move(net->name_text);
          close_record();
        }
      }
      break;
    case Place:
      if (path_is({Place, Page, Net, Pnml})) {
        if (PnmlOpenRecord* place = top_record(PnmlRecordKind::Place)) {
          // The record is still read after it has been closed, so closing must leave its content
          // in place until another record is opened.
          close_record();
          declare_place_record(*place);
        }
      }
      break;
    case Transition:
      if (path_is({Transition, Page, Net, Pnml})) {
        if (PnmlOpenRecord* transition = top_record(PnmlRecordKind::Transition)) {
          close_record();
          declare_transition_record(*transition);
        }
      }
      break;
    case Arc:
      if (path_is({Arc, Page, Net, Pnml})) {
        if (PnmlOpenRecord* arc = top_record(PnmlRecordKind::Arc)) {
          // Copies just the offsets; the texts stay in the shared buffer until resolve_arcs is
          // done.
          pending_arcs_.push_back(arc->arc);
          close_record();
        }
      }
      break;
    case Text:
      if (path_is({Text, Name, Net, Pnml})) {
        record_text(PnmlRecordKind::Net, &PnmlOpenRecord::name_text);
      } else if (path_is({Text, Name, Place, Page, Net, Pnml})) {
        record_text(PnmlRecordKind::Place, &PnmlOpenRecord::name_text);
      } else if (path_is({Text, Name, Transition, Page, Net, Pnml})) {
        record_text(PnmlRecordKind::Transition, &PnmlOpenRecord::name_text);
      } else if (path_is({Text, Label, Place, Page, Net, Pnml})) {
        record_text(PnmlRecordKind::Place, &PnmlOpenRecord::label_text);
      } else if (path_is({Text, Label, Transition, Page, Net, Pnml})) {
        record_text(PnmlRecordKind::Transition, &PnmlOpenRecord::label_text);
      } else if (path_is({Text, InitialMarking, Place, Page, Net, Pnml})) {
        record_text(PnmlRecordKind::Place, &PnmlOpenRecord::marking_text);
      } else if (path_is({Text, Inscription, Arc, Page, Net, Pnml})) {
        if (PnmlOpenRecord* arc = top_record(PnmlRecordKind::Arc)) {
          add_arc_text(arc->arc, text_, arc->arc.weight_at, arc->arc.weight_end);
        }
      }
      --text_depth_;
      break;
    case Cn:
      if (path_is({Cn, Interval, Delay, Transition, Page, Net, Pnml})) {
        // The first bound read goes to the lower text, the next to the upper: contents "1" and "5"
        // give 1 and 5, while a single "1" leaves the upper text at "w".
        if (PnmlOpenRecord* transition = top_record(PnmlRecordKind::Transition)) {
          (transition->lower_text.empty() ? transition->lower_text : transition->upper_text) = text_;
        }
      }
      --text_depth_;
      break;
    default: break;
  }
  element_path_.pop_back();
}

// Adds to what the place already holds, since several place elements may carry the same name. The
// text is converted first, so a malformed count is recorded even when the marking could not
// change.
void PnmlDocument::apply_marking(NetNode& place, std::string_view name, std::string_view marking_text) {
  const auto count = pnml_int_value(marking_text, true);
  if (!count) {
    record_message(first_failure_, bad_int_conversion_message(marking_text));
    return;
  }
  std::int32_t& marking = place_marking(place);
  // An omega marking absorbs whatever is added. Handling omega on either side before the sum keeps
  // that special value out of the arithmetic.
  if (*count == 0 || marking == pnml_omega) return;
  if (*count == pnml_omega) {
    marking = pnml_omega;
    return;
  }
  const std::int64_t sum = static_cast<std::int64_t>(marking) + *count;
  if (sum > std::numeric_limits<std::int32_t>::max()) {
    record_message(first_failure_, "marking too large for place " + std::string(name));
    return;
  }
  marking = static_cast<std::int32_t>(sum);
}

// The name falls back to the id when none was written. Arcs refer to the id, so the node is filed
// under the id in both cases.
void PnmlDocument::declare_place_record(const PnmlOpenRecord& record) {
  const std::string& name = record.name_text.empty() ? record.id : record.name_text;
  try {
    NetNode& place = declare_place(name, target_, err_);
    id_nodes_.insert(record.id, place);
    if (!record.label_text.empty()) place.label = record.label_text;
    apply_marking(place, name, record.marking_text);
  } catch (const Bye&) {
    // A Bye has written its message already; the flag keeps the caller from writing a second one.
    // Parsing goes on, and the caller raises once the input has been fed.
    record_failure(first_failure_, DeferredFailure{true, {}});
  } catch (const std::bad_alloc&) {
    record_message(first_failure_, out_of_memory_message(Activity::reading));
  } catch (const std::exception&) {
    record_message(first_failure_, pnml_internal_error("place description"));
  }
}

// Works like declare_place_record, with an interval in place of the marking. The inner handlers
// turn the two refusals of an interval into messages that name the transition; the outer ones deal
// with everything else.
void PnmlDocument::declare_transition_record(const PnmlOpenRecord& record) {
  const std::string& name = record.name_text.empty() ? record.id : record.name_text;
  try {
    NetNode& transition = declare_transition(name, target_, err_);
    id_nodes_.insert(record.id, transition);
    if (!record.label_text.empty()) transition.label = record.label_text;
    if (record.closure_text.empty()) return;
    // "[0,w[" restricts nothing, so there is no need to build and intersect it.
    if (record.closure_text == "closed-open" && record.lower_text == "0" && record.upper_text == "w") return;
    TimeInterval interval;
    try {
      interval =
          pnml_interval_bounds(first_failure_, record.closure_text, record.lower_text, record.upper_text);
    } catch (const EmptyInterval&) {
      record_message(first_failure_, "empty interval for transition " + name);
      return;
    } catch (const BoundOverflow&) {
      record_message(first_failure_, "illegal bound in interval for transition " + name);
      return;
    }
    TimeInterval& current = transition_interval(transition);
    current = intersect_time_intervals(current, interval, name, err_);
  } catch (const Bye&) {
    record_failure(first_failure_, DeferredFailure{true, {}});
  } catch (const std::bad_alloc&) {
    record_message(first_failure_, out_of_memory_message(Activity::reading));
  } catch (const std::exception&) {
    record_message(first_failure_, pnml_internal_error("transition description"));
  }
}

std::uint64_t PnmlIdNodes::hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

// Linear probing: gives the slot that holds the id or else the first empty one. With 64 slots a
// hash of 130 starts at slot 2 and goes on to 3 if another id sits there. The table must not be
// empty, its size must be a power of two for the mask, and a free slot must exist or the search
// for an absent id would not end.
std::size_t PnmlIdNodes::probe(std::string_view id, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.node == nullptr) return at;
    // Ids are kept as offsets, not pointers, because ids_ may move its text when it grows.
    if (slot.hash == hash && std::string_view(ids_).substr(slot.at, slot.length) == id) return at;
  }
}

// Just a hint to the processor: it changes no result and loads the slot where probe will start.
void PnmlIdNodes::prefetch(std::uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void PnmlIdNodes::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.node == nullptr) continue;
    // The stored hash is enough to place the slot again, and no texts are compared because the ids
    // in the table differ from each other.
    std::size_t at = slot.hash & mask;
    while (slots_[at].node != nullptr) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void PnmlIdNodes::insert(std::string_view id, NetNode& node) {
  // Keeps the table at most half full: with 64 slots the 33rd id doubles it. It has to come before
  // the probe, since growing would leave the slot reference dangling.
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::uint64_t h = hash(id);
  Slot& slot = slots_[probe(id, h)];
  // For a repeated id the first node stays.
  if (slot.node != nullptr) return;
  if (ids_.size() + id.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  slot = Slot{h, &node, static_cast<std::uint32_t>(ids_.size()), static_cast<std::uint32_t>(id.size())};
  ids_.append(id);
  ++used_;
}

NetNode* PnmlIdNodes::find(std::string_view id, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  // An absent id ends at an empty slot, whose node is null.
  return slots_[probe(id, hash)].node;
}

void PnmlIdNodes::clear() {
  slots_.clear();
  used_ = 0;
  ids_.clear();
}

// The kinds of the two ends decide what the arc becomes: place to transition an input arc,
// transition to place an output arc, transition to transition a relation held by the target. Place
// to place is refused.
void PnmlDocument::resolve_arc(const PendingArc& arc, NetNode* source_node, NetNode* target_node) {
  if (source_node == nullptr || target_node == nullptr) {
    fail_arc(err_, "undefined arc source or target in pnml file");
  }
  NetNode& source = *source_node;
  NetNode& target = *target_node;
  // An arc without an inscription has weight 1, and one without a type is "regular". The weight is
  // converted, and can be refused, even where a relation does not use it.
  const std::string_view weight_text =
      arc.weight_at == PendingArc::none ? "1" : arc_text(arc, arc.weight_at, arc.weight_end);
  const std::string_view type_text =
      arc.type_at == PendingArc::none ? "regular" : arc_text(arc, arc.type_at, arc.type_end);
  const auto weight = pnml_int_value(weight_text, true);
  if (!weight) fail_arc(err_, bad_int_conversion_message(weight_text));
  const bool source_is_place = is_place(source);
  const bool target_is_place = is_place(target);
  if (source_is_place && target_is_place) fail_arc(err_, pnml_internal_error("arc description"));
  if (source_is_place) {
    const std::string_view type = type_text;
    ArcKind kind;
    if (type == "regular" || type == "normal") {
      kind = ArcKind::Ordinary;
    } else if (type == "test" || type == "read") {
      kind = ArcKind::Test;
    } else if (type == "inhibitor") {
      kind = ArcKind::Inhibitor;
    } else if (type == "stopwatch") {
      kind = ArcKind::Stopwatch;
    } else if (type == "stopwatchinhibitor") {
      kind = ArcKind::StopwatchInhibitor;
    } else {
      fail_arc(err_, pnml_internal_error("unknown arc type"));
    }
    add_input_arc(target, ArcSpec{*weight, kind}, source);
  } else if (target_is_place) {
    add_output_arc(source, *weight, target);
  } else {
    // Any other type text, the default "regular" included, means priority.
    const RelationKind kind = type_text == "enabling"    ? RelationKind::Enabling
                              : type_text == "disabling" ? RelationKind::Disabling
                                                         : RelationKind::Priority;
    // Unlike the line notations, PNML records every relation arc, repeated
    // ones included.
    transition_node(target).relations.push_back(Relation{kind, &source, {}});
  }
}

void PnmlDocument::resolve_arcs() {
  // The nodes of every arc are found first, each lookup some arcs after the
  // load of its slots began; then the arcs are added, the nodes of later
  // ones loading meanwhile. Finding changes nothing, so the failures come in
  // the order of the adding.
  const std::size_t n = pending_arcs_.size();
  // Two entries per arc, source then target; an unknown id leaves a null that resolve_arc reports.
  std::vector<NetNode*> ends(2 * n);
  constexpr std::size_t ahead = 16;
  // A ring of 16 pairs. At i = 20 arc 4 is looked up with the pair at index 4, which then takes
  // the hashes of arc 20, so the lookup must stay ahead of the overwriting.
  std::uint64_t hashes[2 * ahead];
  const auto source_id = [&](const PendingArc& arc) { return arc_text(arc, 0, arc.source_end); };
  const auto target_id = [&](const PendingArc& arc) { return arc_text(arc, arc.source_end, arc.target_end); };
  // The 16 extra rounds hash nothing new; they look up the last arcs, or all of them when there
  // are fewer than 16.
  for (std::size_t i = 0; i < n + ahead; ++i) {
    // Arc i takes the hashes of arc i - ahead once they are used.
    if (i >= ahead) {
      const std::size_t k = i - ahead;
      const std::uint64_t* h = hashes + 2 * (k % ahead);
      ends[2 * k] = id_nodes_.find(source_id(pending_arcs_[k]), h[0]);
      ends[2 * k + 1] = id_nodes_.find(target_id(pending_arcs_[k]), h[1]);
    }
    if (i < n) {
      std::uint64_t* h = hashes + 2 * (i % ahead);
      h[0] = PnmlIdNodes::hash(source_id(pending_arcs_[i]));
      h[1] = PnmlIdNodes::hash(target_id(pending_arcs_[i]));
      id_nodes_.prefetch(h[0]);
      id_nodes_.prefetch(h[1]);
    }
  }
  constexpr std::size_t node_ahead = 8;
  // Runs from the last arc to the first, so of several bad arcs the last one in the document is
  // reported. With no arcs the body does not run.
  for (std::size_t k = n; k-- > 0;) {
    if (k >= node_ahead) {
      for (NetNode* node : {ends[2 * (k - node_ahead)], ends[2 * (k - node_ahead) + 1]}) {
        if (node != nullptr) {
          __builtin_prefetch(node);
          __builtin_prefetch(&node->status);
        }
      }
    }
    resolve_arc(pending_arcs_[k], ends[2 * k], ends[2 * k + 1]);
  }
  // The offsets in the pending arcs and the buffer they point into belong together, so both are
  // emptied.
  pending_arcs_.clear();
  arc_texts_.clear();
  id_nodes_.clear();
}

}  // namespace vesk::readers
