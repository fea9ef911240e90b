/*
 * Builds lists of distinct names and the label tables of a net's nodes, quoting each label and
 * giving unlabelled nodes the index -1.
 */
#include "net/name_dictionary.hpp"

#include <algorithm>
#include <unordered_map>

#include "net/names.hpp"

namespace vesk {

void add_name_unless_present(std::vector<std::string>& list, std::string_view name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
}

// For the labels a, "", a, b, mode 0 gives four strings and the indices 0, -1, 2, 3; other modes
// give two strings and 0, -1, 0, 1.
LabelTable build_label_table(const std::vector<std::string>& labels, std::int32_t mode) {
  LabelTable table;
  table.indices.reserve(labels.size());
  if (mode == 0) {
    table.strings.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      table.strings.push_back(quote_name(labels[i]));
      table.indices.push_back(labels[i].empty() ? -1 : static_cast<std::int32_t>(i));
    }
    return table;
  }
  // The distinct labels in order of first occurrence; a map keeps the
  // first-occurrence search linear in the number of nodes.
  std::unordered_map<std::string, std::int32_t> position;
  for (const std::string& label : labels) {
    if (label.empty()) {
      table.indices.push_back(-1);
      continue;
    }
    std::string quoted = quote_name(label);
    // The map copies quoted as its key, so the string can still be moved into the table
    // afterwards.
    const auto [at, inserted] = position.try_emplace(quoted, static_cast<std::int32_t>(table.strings.size()));
    if (inserted) table.strings.push_back(std::move(quoted));
    table.indices.push_back(at->second);
  }
  return table;
}

}  // namespace vesk
