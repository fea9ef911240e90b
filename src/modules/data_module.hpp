#pragma once
// The binding of a time transition system's data module: the module file of
// a .tts input and the lookup of its entry points into the net's
// DataModuleBinding.
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "net/data_module_binding.hpp"

namespace vesk {

namespace modules {

// The module file of a .tts input: its name with the extension replaced by
// "so", in the input's directory; a name without a directory gets "./", so
// the loader's search path is never used.
std::string data_module_path(std::string_view input_name);

// Raised by load_data_module after it has written its message.
struct DataModuleRefused {};

// Opens and binds the module of the input for a net with these transition
// names (quoted form, net order). On failure writes its message on `err`
// ("vesk: " and the loader's text, or "data file not found or uncomplete"),
// flushes it and raises DataModuleRefused.
std::shared_ptr<const DataModuleBinding> load_data_module(const std::string& input_file_name,
                                                          std::span<const std::string> transition_names,
                                                          std::ostream& err);

}  // namespace modules
}  // namespace vesk
