#pragma once
// Entry points of a loaded shared object, resolved by name. The loader's
// error text is cleared before each lookup, so a stale text never decides;
// a null address counts as absent, never as found.
#include <optional>
#include <string>

namespace vesk::modules {

// A required entry that the object does not export, with the loader's text
// (or a text of our own when the loader gave none).
struct MissingSymbol {
  std::string loader_text;
};

// The address of `name`, or none when the object has no such entry.
std::optional<void*> optional_symbol(void* handle, const std::string& name);

// The address of `name`; raises MissingSymbol when it is absent.
void* required_symbol(void* handle, const std::string& name);

}  // namespace vesk::modules
