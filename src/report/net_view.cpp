/*
 * Read-only lookups into a net's name vectors and its two label tables. A node's label text takes
 * two steps: the label_of lookup turns a node position into a label position, and the label_text
 * lookup turns that into the text.
 */
#include "report/net_view.hpp"

#include "net/net.hpp"

namespace vesk::report {

std::string_view net_name(const Net& net) { return net.net_name; }
std::size_t place_count(const Net& net) { return net.place_names.size(); }
std::size_t transition_count(const Net& net) { return net.transition_names.size(); }
std::string_view place_name(const Net& net, std::size_t p) { return net.place_names[p]; }
std::string_view transition_name(const Net& net, std::size_t t) { return net.transition_names[t]; }

std::size_t place_label_count(const Net& net) { return net.place_labels.strings.size(); }
std::size_t transition_label_count(const Net& net) { return net.transition_labels.strings.size(); }
std::int32_t place_label_of(const Net& net, std::size_t p) {
  // A position past the end of indices counts as unlabelled, so the vector may be shorter than the
  // place list.
  return p < net.place_labels.indices.size() ? net.place_labels.indices[p] : -1;
}
std::int32_t transition_label_of(const Net& net, std::size_t t) {
  return t < net.transition_labels.indices.size() ? net.transition_labels.indices[t] : -1;
}
std::string_view place_label_text(const Net& net, std::size_t label) {
  // Indexed without a range check: the caller must rule out the -1 of place_label_of before
  // passing its result here.
  return net.place_labels.strings[label];
}
std::string_view transition_label_text(const Net& net, std::size_t label) {
  return net.transition_labels.strings[label];
}

}  // namespace vesk::report
