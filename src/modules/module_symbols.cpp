/*
 * Wraps dlopen and dlsym so that callers get a usable pointer, an empty result or an exception.
 */
#include "modules/module_symbols.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string_view>

namespace vesk::modules {

void* open_shared_object(const char* file, std::string& reason) {
  void* handle = ::dlopen(file, RTLD_LAZY);
  if (handle != nullptr) return handle;
  const char* text = ::dlerror();
  // The text is copied before another loader call can replace it, and it stays set even if the
  // second search succeeds.
  reason = text != nullptr ? text : "???";
  // A name with a slash is already a path, so the executable's folder is not tried.
  if (std::string_view(file).find('/') != std::string_view::npos) return nullptr;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return nullptr;
  // For an executable /opt/x/bin/prog, "libbcg.so" is tried as /opt/x/bin/libbcg.so.
  handle = ::dlopen((self.parent_path() / file).c_str(), RTLD_LAZY);
  ::dlerror();
  return handle;
}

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
