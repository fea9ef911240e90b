#pragma once
// The names and label tables of the analysed net as the report and the
// listings read them. Names are kept and written in their quoted form.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {
struct Net;
}

namespace vesk::report {

std::string_view net_name(const Net& net);
std::size_t place_count(const Net& net);
std::size_t transition_count(const Net& net);
std::string_view place_name(const Net& net, std::size_t p);
std::string_view transition_name(const Net& net, std::size_t t);

// Label tables: the distinct label texts, and per node the position of its
// label, negative for none.
std::size_t place_label_count(const Net& net);
std::size_t transition_label_count(const Net& net);
std::int32_t place_label_of(const Net& net, std::size_t p);
std::int32_t transition_label_of(const Net& net, std::size_t t);
std::string_view place_label_text(const Net& net, std::size_t label);
std::string_view transition_label_text(const Net& net, std::size_t label);

}  // namespace vesk::report
