#pragma once
// The data module of a time transition system as the net carries it: a
// shared object whose entry points hold a 64-bit data word, the guards and
// actions of transitions, the text of a word and the observable values,
// bound once before any exploration (modules/data_module.hpp) and called
// afterwards through these typed entry points, indexed by net transition,
// never by name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The module's state word: opaque, stored and compared as it is.
using DataWord = std::uint64_t;

// A module that answered outside its contract while the system ran (a text
// longer than the buffer it was given, a buffer that never suffices). The
// message names the entry; the top level writes it and exits with status 1.
struct DataModuleFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text of data words through the module's "sprint_state", written into
// one buffer that grows by doubling and is kept for later calls.
class DataStateText {
 public:
  using Entry = std::int32_t (*)(std::int32_t size, char* buffer, DataWord word);
  static constexpr std::size_t initial_size = 256;
  static constexpr std::size_t size_cap = std::size_t{16} << 20;

  DataStateText() = default;
  explicit DataStateText(Entry entry) : entry_(entry), buffer_(initial_size, '0') {}

  // The module's text for `word`, valid until the next call.
  std::string_view text(DataWord word) const;

 private:
  Entry entry_ = nullptr;
  mutable std::vector<char> buffer_;
};

struct DataModuleBinding {
  using Guard = std::int32_t (*)(DataWord);
  using Action = DataWord (*)(DataWord);
  using Independence = std::int32_t (*)(std::int32_t, std::int32_t);
  using ObservableValues = const std::int32_t* (*)(DataWord);
  using NewlyEnabled = std::int32_t (*)(DataWord);
  using Persistent = std::int32_t (*)(DataWord, std::int32_t bound, std::int32_t key);

  DataWord initial_data = 0;
  std::vector<Guard> guards;    // per transition; null: no guard
  std::vector<Action> actions;  // per transition; null: the word is kept
  DataStateText state_text;
  Independence independence = nullptr;
  // The module's observable names in written form, indexed from 0.
  std::vector<std::string> observable_names;
  ObservableValues observable_values = nullptr;  // as many values as names
  std::vector<NewlyEnabled> newly_enabled;       // per transition; null: absent
  std::vector<Persistent> persistent;            // per transition; null: absent
  std::vector<std::uint8_t> dynamic;             // per transition; 1: dynamic times
  std::vector<std::int32_t> module_index;        // per transition: the module's number

  // Whether the guard of t lets it fire with `word` (no guard: it does).
  bool admits(std::size_t t, DataWord word) const { return guards[t] == nullptr || guards[t](word) != 0; }
  // Drops from `list` the transitions whose guards refuse `word`, each guard
  // asked once.
  template <class Transition>
  void keep_admitted(std::vector<Transition>& list, DataWord word) const {
    std::erase_if(list, [&](Transition t) { return !admits(static_cast<std::size_t>(t), word); });
  }
  // The word after firing t from `word`; the action runs once per call.
  DataWord after(std::size_t t, DataWord word) const {
    return actions[t] == nullptr ? word : actions[t](word);
  }
  bool independent(std::size_t t, std::size_t u) const {
    return independence(module_index[t], module_index[u]) != 0;
  }
  // The observable values of `word`, one per name.
  std::span<const std::int32_t> observables(DataWord word) const {
    if (observable_names.empty()) return {};
    const std::int32_t* values = observable_values(word);
    if (values == nullptr) throw DataModuleFailure("obs_values answered no values");
    return {values, observable_names.size()};
  }
};

}  // namespace vesk
