/*
 * Checks names against the .mec rules and writes property items as text, with
 * append_mec_properties passing each item through append_mec_name before its count is added.
 */
#include "lts/mec_names.hpp"

#include <charconv>

#include "lts/lts_error.hpp"

namespace vesk::lts {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_item(const LabelItem& item, std::string& out) {
  append_mec_name(item.name, out);
  if (item.count != 1) {
    out += '_';
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, item.count);
    out.append(digits, r.ptr);
  }
}

}  // namespace

void append_mec_name(std::string_view name, std::string& out) {
  // The checks all come before the first append, so a refused name adds nothing of itself to the
  // output.
  if (name.empty()) throw LtsWriteError{"mec name can't be empty"};
  if (!is_letter(name[0]) && name[0] != '_') throw LtsWriteError{"illegal mec name: " + std::string(name)};
  for (const char c : name) {
    if (!is_letter(c) && !is_digit(c) && c != '_')
      throw LtsWriteError{"illegal mec name: " + std::string(name)};
  }
  // Doubling keeps a name's own underscore apart from the count separator: a_2 with count 1 gives
  // a__2, while a with count 2 gives a_2.
  for (const char c : name) {
    out += c;
    if (c == '_') out += '_';
  }
}

void append_mec_properties(std::span<const LabelItem> items, std::string& out) {
  if (items.empty()) return;
  if (items.size() == 1) {
    append_item(items[0], out);
    return;
  }
  out += '(';
  bool first = true;
  for (const LabelItem& item : items) {
    if (!first) out += ", ";
    first = false;
    append_item(item, out);
  }
  out += ')';
}

}  // namespace vesk::lts
