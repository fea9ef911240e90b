#pragma once
// The names and label tables of the analysed net as the report and the
// listings read them. Names are kept and written in their quoted form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/net.hpp"

namespace vesk::report {

inline std::string_view net_name(const Net& net) { return net.net_name; }
inline std::size_t place_count(const Net& net) { return net.place_names.size(); }
inline std::size_t transition_count(const Net& net) { return net.transition_names.size(); }
inline std::string_view place_name(const Net& net, std::size_t p) { return net.place_names[p]; }
inline std::string_view transition_name(const Net& net, std::size_t t) { return net.transition_names[t]; }

// Label tables: the label texts, and per node the position of its label,
// negative for none.
inline std::size_t place_label_count(const Net& net) { return net.place_labels.strings.size(); }
inline std::size_t transition_label_count(const Net& net) { return net.transition_labels.strings.size(); }
inline std::int32_t place_label_of(const Net& net, std::size_t p) {
  return p < net.place_labels.indices.size() ? net.place_labels.indices[p] : -1;
}
inline std::int32_t transition_label_of(const Net& net, std::size_t t) {
  return t < net.transition_labels.indices.size() ? net.transition_labels.indices[t] : -1;
}
inline std::string_view place_label_text(const Net& net, std::size_t label) {
  return net.place_labels.strings[label];
}
inline std::string_view transition_label_text(const Net& net, std::size_t label) {
  return net.transition_labels.strings[label];
}

}  // namespace vesk::report
