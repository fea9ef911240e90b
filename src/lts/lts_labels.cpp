/*
 * Turns a net's names and counted column lists into label text. A label starts as (count, column)
 * pairs, which append_label_items resolves through LtsNames into named items;
 * append_transition_label then joins the items and refuses illegal names on the way.
 * EdgeLabelTexts takes a shortcut for edges with a single transition, building a column's text on
 * first use and handing out the stored string afterwards. Items hold views into LtsNames, so that
 * table must outlive them.
 */
#include "lts/lts_labels.hpp"

#include <charconv>

#include "lts/lts_error.hpp"
#include "net/failures.hpp"
#include "net/names.hpp"
#include "net/net.hpp"

namespace vesk::lts {

// A position in these vectors is the column number, so observables must follow the places: after 5
// place names the first observable is column 5.
LtsNames::LtsNames(const Net& net, bool label_places, bool label_transitions) {
  if (label_places) {
    for (const std::string& label : net.place_labels.strings) state_.push_back(unquote_name(label));
  } else {
    for (const std::string& name : net.place_names) state_.push_back(unquote_name(name));
  }
  if (net.data_module) {
    for (const std::string& name : net.data_module->observable_names) state_.push_back(unquote_name(name));
  }
  if (label_transitions) {
    for (const std::string& label : net.transition_labels.strings) edge_.push_back(unquote_name(label));
  } else {
    for (const std::string& name : net.transition_names) edge_.push_back(unquote_name(name));
  }
}

namespace {

std::string_view column_name(const std::vector<std::string>& names, std::int32_t column) {
  if (column < 0 || static_cast<std::size_t>(column) >= names.size()) {
    throw InternalError("a property column without a name, please report it");
  }
  return names[static_cast<std::size_t>(column)];
}

void append_count(std::string& out, std::int64_t v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

std::string_view LtsNames::state_name(std::int32_t column) const { return column_name(state_, column); }
std::string_view LtsNames::edge_name(std::int32_t column) const { return column_name(edge_, column); }

void append_label_items(std::span<const IndexEntry> pairs, std::int32_t code, const LtsNames& names,
                        NameSide side, std::vector<LabelItem>& out) {
  for (const IndexEntry& e : pairs) {
    const std::string_view name =
        side == NameSide::state ? names.state_name(e.index) : names.edge_name(e.index);
    switch (code) {
      case 1: out.push_back({1, name}); break;
      case 2: out.push_back({e.count, name}); break;
      // A count of 3 becomes items with counts 3, 2 and 1, highest first. A count of 1 or less
      // takes the other branch and still yields one item.
      default:
        if (e.count > 1) {
          for (std::int64_t c = e.count; c >= 1; --c) out.push_back({c, name});
        } else {
          out.push_back({e.count, name});
        }
        break;
    }
  }
}

void check_label_name(std::string_view name) {
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast, refusing UTF-8 names.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '`' || b < 0x20 || b == 0x7f) {
      throw LtsWriteError{"illegal name: " + std::string(name)};
    }
  }
}

void append_transition_label(std::span<const LabelItem> items, std::string_view prefix, std::string& out) {
  if (items.empty()) {
    out += 'i';
    return;
  }
  if (prefix.empty() && items.size() == 1 && items[0].count == 1) {
    check_label_name(items[0].name);
    if (items[0].name.empty()) {
      out += 'i';
    } else {
      out.append(items[0].name);
    }
    return;
  }
  bool first = true;
  for (const LabelItem& item : items) {
    check_label_name(item.name);
    if (!first) out += ' ';
    first = false;
    out.append(prefix);
    out += '`';
    if (item.name.empty()) {
      out += 'i';
    } else {
      out.append(item.name);
    }
    out += '`';
    if (item.count != 1) {
      out += '*';
      append_count(out, item.count);
    }
  }
}

}  // namespace vesk::lts

namespace vesk::lts {

EdgeLabelTexts::EdgeLabelTexts(const LtsNames& names, std::int32_t code, std::string_view prefix)
    : names_(&names), code_(code), prefix_(prefix) {
  texts_.resize(2 * names.edge_columns());
  built_.assign(texts_.size(), 0);
}

// Count 1 suits encodings 1 to 3 alike, since each of them makes the same single item of it.
const std::string& EdgeLabelTexts::build(std::int32_t column, bool prefixed) {
  const LabelItem item{1, names_->edge_name(column)};
  // Two slots per column, plain then prefixed: column 3 uses 6 and 7. edge_name has already thrown
  // for a column beyond the table, so the index stays in range.
  const std::size_t at = 2 * static_cast<std::size_t>(column) + (prefixed ? 1 : 0);
  std::string& text = texts_[at];
  append_transition_label({&item, 1}, prefixed ? std::string_view(prefix_) : std::string_view(), text);
  built_[at] = 1;
  return text;
}

}  // namespace vesk::lts
