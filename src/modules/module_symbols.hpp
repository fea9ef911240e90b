#pragma once
// Shared objects loaded by name, and their entry points resolved by name. The loader's
// error text is cleared before each lookup, so a stale text never decides;
// a null address counts as absent, never as found.
#include <optional>
#include <string>

namespace vesk::modules {

// The shared object `file` (a bare name such as "libbcg.so"): searched by
// the loader first, so that a library path set by the user still chooses
// it, then in the running executable's own folder, since an interposed
// dlopen (the sanitizers') searches the run path of its runtime and not
// ours. Null when neither loads it; `reason` then has the loader's text of
// the first search. The object stays loaded until the program exits.
void* open_shared_object(const char* file, std::string& reason);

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
