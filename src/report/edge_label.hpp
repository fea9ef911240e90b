#pragma once
// The label of an edge in the successor listings: the transition's name, or
// under -lt its label text ("()" for an unlabelled transition).
#include <cstdint>

#include "report/net_view.hpp"
#include "report/text_buffer.hpp"

namespace vesk::report {

inline void put_edge_label(const Net& net, TextBuffer& out, std::int32_t t, bool label_transitions) {
  const auto tr = static_cast<std::size_t>(t);
  if (!label_transitions) {
    out.put(transition_name(net, tr));
    return;
  }
  const std::int32_t label = tr < transition_count(net) ? transition_label_of(net, tr) : t;
  if (label < 0) {
    out.put("()");
  } else if (tr < transition_count(net)) {
    out.put(transition_label_text(net, static_cast<std::size_t>(label)));
  } else {
    out.put(transition_name(net, tr));
  }
}

}  // namespace vesk::report
