#include "modules/module_symbols.hpp"

#include <dlfcn.h>

namespace vesk::modules {

std::optional<void*> optional_symbol(void* handle, const std::string& name) {
  ::dlerror();
  void* address = ::dlsym(handle, name.c_str());
  ::dlerror();
  if (address == nullptr) return std::nullopt;
  return address;
}

void* required_symbol(void* handle, const std::string& name) {
  ::dlerror();
  void* address = ::dlsym(handle, name.c_str());
  const char* text = ::dlerror();
  if (address == nullptr) {
    throw MissingSymbol{text != nullptr ? std::string(text) : "undefined symbol: " + name};
  }
  return address;
}

}  // namespace vesk::modules
