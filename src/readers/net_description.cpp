/*
 * Turns an input name into the name of a file beside it that can be opened: known extensions are
 * put on the base name and probed in turn, and the first hit overwrites the caller's string.
 */
#include "readers/net_description.hpp"

#include <array>
#include <fstream>
#include <ostream>

#include "net/failures.hpp"

namespace vesk::readers {

namespace {

constexpr std::array<std::string_view, 4> description_extensions = {"net", "ndr", "tpn", "pnml"};

bool can_open_for_reading(const std::string& name) {
  std::ifstream probe(name, std::ios::binary);
  return probe.is_open();
}

}  // namespace

std::string companion_file_name(std::string_view input_name, std::string_view extension) {
  const std::size_t slash = input_name.rfind('/');
  const std::size_t component_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view component = input_name.substr(component_start);
  const std::size_t dot = component.rfind('.');
  // Without an extension the whole name is kept: "dir/a.tts" gives "dir/a.net", but ".tts" gives
  // ".tts.net" and "a." gives "a..net".
  const bool has_extension = dot != std::string_view::npos && dot != 0 && dot + 1 != component.size();
  const std::string_view base =
      has_extension ? input_name.substr(0, component_start + dot) : input_name;
  std::string name(base);
  name += '.';
  name += extension;
  return name;
}

void find_net_description(std::string& input_name, std::ostream& message_stream) {
  for (const std::string_view extension : description_extensions) {
    // Built from the input name as it was given, which changes only on success, so the message
    // below still shows the caller's name.
    std::string candidate = companion_file_name(input_name, extension);
    if (can_open_for_reading(candidate)) {
      input_name = std::move(candidate);
      return;
    }
  }
  message_stream << "cannot find net description for tts " << input_name << '\n';
  message_stream.flush();
  throw Bye{};
}

}  // namespace vesk::readers
