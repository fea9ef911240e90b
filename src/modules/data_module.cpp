/*
 * Opens the shared object that belongs to an input and fills a binding with its functions, names
 * and initial data word. Configuration comes first, then the lookup of the required entries, then
 * the calls that read the module's tables. The index found for each net transition by name drives
 * all later per-transition lookups, so those vectors share the net's order. Failures leave the
 * binding step as exceptions, and the loading function turns the expected ones into one message
 * and a refusal.
 */
#include "modules/data_module.hpp"

#include <dlfcn.h>

#include <cstring>
#include <optional>

#include "modules/module_symbols.hpp"

namespace vesk {

namespace modules {

namespace {

// A table the module answered with: a count cell it filled and the array
// it returned. Refused (the module is incomplete) when the count is negative
// or the array is missing while the count is not 0.
struct IncompleteModule {};

template <class T>
std::span<T> module_table(T* array, std::int32_t count) {
  // The sign is tested before the cast to size_t, where -1 would become a huge length. A null
  // array with count 0 passes and gives an empty span.
  if (count < 0 || (count > 0 && array == nullptr)) throw IncompleteModule{};
  return {array, static_cast<std::size_t>(count)};
}

// The names are copied out of the module's memory. A null name is refused because a std::string
// cannot be built from it.
std::vector<std::string> module_strings(const char* const* array, std::int32_t count) {
  std::vector<std::string> names;
  for (const char* name : module_table(array, count)) {
    if (name == nullptr) throw IncompleteModule{};
    names.emplace_back(name);
  }
  return names;
}

template <class F>
F entry_cast(void* address) {
  // Copying the bytes turns the object pointer that dlsym returns into a function pointer without
  // a direct cast. F must be the entry's real signature, since nothing here can check it.
  F f;
  static_assert(sizeof f == sizeof address);
  std::memcpy(&f, &address, sizeof f);
  return f;
}

// The optional configuration entries, called only for a module that
// declares an API version.
void configure(void* handle) {
  const auto version = optional_symbol(handle, "ttsapiversion");
  if (!version) return;
  // The level is the version plus one, so a version of -1 gives 0 and skips the configuration,
  // while version 0 gives 1 and goes on.
  const std::int32_t api_level = entry_cast<std::int32_t (*)()>(*version)() + 1;
  if (api_level == 0) return;
  if (const auto f = optional_symbol(handle, "set_compression"))
    entry_cast<std::int32_t (*)(std::int32_t)> (*f)(1);
  if (const auto f = optional_symbol(handle, "set_database")) {
    // The entry takes a non-const pointer, so it gets a writable array; that array is gone once
    // this block ends.
    char empty[1] = {'\0'};
    entry_cast<std::int32_t (*)(char*)> (*f)(empty);
  }
  // The entry is called for its effect alone; its result is dropped.
  if (const auto f = optional_symbol(handle, "sourceinfo")) entry_cast<const char* const* (*)()> (*f)();
}

template <class F>
std::vector<F> per_transition(void* handle, const char* prefix, std::span<const std::int32_t> module_index) {
  std::vector<F> entries;
  entries.reserve(module_index.size());
  for (const std::int32_t k : module_index) {
    const auto address = optional_symbol(handle, prefix + std::to_string(k));
    // A missing entry is stored as null instead of being left out, so position i still belongs to
    // net transition i. With module_index {2, 0} and prefix "pre_", the lookups are pre_2 and then
    // pre_0.
    entries.push_back(address ? entry_cast<F>(*address) : nullptr);
  }
  return entries;
}

std::shared_ptr<DataModuleBinding> bind(void* handle, std::span<const std::string> transition_names) {
  configure(handle);
  using Binding = DataModuleBinding;
  // All seven required entries are resolved before any of them is called, so a module lacking one
  // is refused before initial() runs.
  const auto initial = entry_cast<DataWord (*)()>(required_symbol(handle, "initial"));
  const auto transitions =
      entry_cast<const char* const* (*)(std::int32_t*)>(required_symbol(handle, "transitions"));
  const auto dyntransitions =
      entry_cast<const std::int32_t* (*)(std::int32_t*)>(required_symbol(handle, "dyntransitions"));
  const auto independence = entry_cast<Binding::Independence>(required_symbol(handle, "independant"));
  const auto sprint_state = entry_cast<DataStateText::Entry>(required_symbol(handle, "sprint_state"));
  const auto obs_names =
      entry_cast<const char* const* (*)(std::int32_t*)>(required_symbol(handle, "obs_names"));
  const auto obs_values = entry_cast<Binding::ObservableValues>(required_symbol(handle, "obs_values"));

  auto binding = std::make_shared<Binding>();
  binding->initial_data = initial();

  // Starting at 0 means that a module which leaves the cell unwritten is read as having an empty
  // table.
  std::int32_t count = 0;
  const char* const* names_array = transitions(&count);
  const std::vector<std::string> module_names = module_strings(names_array, count);
  std::int32_t dynamic_count = 0;
  const std::int32_t* dynamic_array = dyntransitions(&dynamic_count);
  const std::span<const std::int32_t> dynamic_keys = module_table(dynamic_array, dynamic_count);

  for (const std::string& name : transition_names) {
    // The first module name equal to the net's name wins. A name that is not found gets the number
    // of module names: with three names, an unknown one gets 3, and the lookups below then ask for
    // pre_3, act_3 and so on.
    std::size_t k = 0;
    while (k < module_names.size() && module_names[k] != name) ++k;
    binding->module_index.push_back(static_cast<std::int32_t>(k));
  }
  binding->guards = per_transition<Binding::Guard>(handle, "pre_", binding->module_index);
  binding->actions = per_transition<Binding::Action>(handle, "act_", binding->module_index);
  for (const std::int32_t k : binding->module_index) {
    bool dynamic = false;
    // The keys are compared with the module's own transition number k, not with the position in
    // the net.
    for (const std::int32_t d : dynamic_keys) dynamic = dynamic || d == k;
    binding->dynamic.push_back(dynamic ? 1 : 0);
  }
  binding->newly_enabled = per_transition<Binding::NewlyEnabled>(handle, "dyn_nwbl_", binding->module_index);
  binding->persistent = per_transition<Binding::Persistent>(handle, "dyn_prst_", binding->module_index);
  binding->state_text = DataStateText(sprint_state);
  binding->independence = independence;

  std::int32_t observable_count = 0;
  const char* const* observable_array = obs_names(&observable_count);
  binding->observable_names = module_strings(observable_array, observable_count);
  binding->observable_values = obs_values;
  return binding;
}

[[noreturn]] void give_up(std::ostream& err, std::string_view text) {
  err << text << '\n';
  // The text is written and flushed before the throw because the exception carries none.
  err.flush();
  throw DataModuleRefused{};
}

}  // namespace

std::string data_module_path(std::string_view input_name) {
  // The extension is what follows the last "." of the last path component,
  // when that "." is neither the component's first nor its last character.
  const std::size_t slash = input_name.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = input_name.rfind('.');
  // The search for "." covers the whole name, so dot > start also rejects one in a directory:
  // "x.d/net" gives "x.d/net.so". Likewise "nets/a.tts" gives "nets/a.so", ".tts" gives
  // "./.tts.so" and "a." gives "./a..so".
  const bool has_extension = dot != std::string_view::npos && dot > start && dot + 1 < input_name.size();
  std::string path(has_extension ? input_name.substr(0, dot) : input_name);
  path += ".so";
  if (path.find('/') == std::string::npos) path.insert(0, "./");
  return path;
}

std::shared_ptr<const DataModuleBinding> load_data_module(const std::string& input_file_name,
                                                          std::span<const std::string> transition_names,
                                                          std::ostream& err) {
  ::dlerror();
  // Lazy binding puts off resolving the functions that the module itself calls until their first
  // use, so an undefined one need not stop the load here.
  void* handle = ::dlopen(data_module_path(input_file_name).c_str(), RTLD_LAZY);
  if (handle == nullptr) {
    // dlerror hands out its text once and clears it, so the pointer is kept for both the test and
    // the message.
    const char* reason = ::dlerror();
    give_up(err, std::string("vesk: ") + (reason != nullptr ? reason : "???"));
  }
  // The module stays loaded until the process ends: the words it gave out
  // may point into it.
  try {
    return bind(handle, transition_names);
  } catch (const MissingSymbol& missing) {
    // This handler has a precise text and throws from here; the empty handlers below fall through
    // to the general message.
    give_up(err, "vesk: " + missing.loader_text);
  } catch (const IncompleteModule&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Reached only from the empty handlers, since success has returned and the other paths throw.
  // Exceptions of other types pass to the caller unchanged.
  give_up(err, "data file not found or uncomplete");
}

}  // namespace modules
}  // namespace vesk
