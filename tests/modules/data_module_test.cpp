/*
 * Loads small test modules from module_dir and checks how they are bound to a net. The path given
 * has its extension replaced to find the module's shared object. load_data_module then matches the
 * module's transitions to the net's by name, and a refusal leaves its reason in err and throws
 * DataModuleRefused. The bound module answers by net transition number, not by the module's own.
 */
#include "modules/data_module.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vesk::modules {
namespace {

const std::string module_dir = VESK_TEST_MODULE_DIR;

TEST(DataModulePath, ExtensionReplacedDirectoryKept) {
  EXPECT_EQ(data_module_path("dir/abp.tts"), "dir/abp.so");
  EXPECT_EQ(data_module_path("abp.tts"), "./abp.so");
  EXPECT_EQ(data_module_path("abp"), "./abp.so");
  EXPECT_EQ(data_module_path("x.y/abp"), "x.y/abp.so");
  // A dot that opens the name starts no extension, so .tts stays whole.
  EXPECT_EQ(data_module_path(".tts"), "./.tts.so");
}

TEST(DataModuleBinding, CounterModuleBindsPerNetTransition) {
  std::ostringstream err;
  // Net order; "back" is not listed by the module.
  const std::vector<std::string> names{"back", "dec", "inc", "tick"};
  const auto m = load_data_module(module_dir + "/counter.tts", names, err);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(m->initial_data, 0u);
  // The module lists inc, dec and tick as 0, 1 and 2; back is not among them and gets 3, the
  // module's transition count.
  EXPECT_EQ(m->module_index, (std::vector<std::int32_t>{3, 1, 0, 2}));
  EXPECT_EQ(m->guards[0], nullptr);
  EXPECT_EQ(m->actions[3], nullptr);
  EXPECT_TRUE(m->admits(0, 0));
  EXPECT_FALSE(m->admits(1, 0));  // dec at 0
  EXPECT_TRUE(m->admits(1, 2));   // a guard answering 7 admits
  EXPECT_FALSE(m->admits(2, 3));  // inc at 3
  EXPECT_EQ(m->after(2, 1), 2u);
  EXPECT_EQ(m->after(3, 1), 1u);  // no action: the word stays
  EXPECT_EQ(m->state_text.text(2), "x=2");
  EXPECT_EQ(m->observable_names, (std::vector<std::string>{"x", "high"}));
  const auto values = m->observables(3);
  EXPECT_EQ(std::vector<std::int32_t>(values.begin(), values.end()), (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(m->dynamic, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(DataModuleBinding, Refusals) {
  struct Case {
    const char* module;
    std::string want_prefix;
  };
  for (const Case& c :
       {Case{"incomplete", "vesk: " + module_dir + "/incomplete.so: undefined symbol: obs_values"},
        Case{"negative", "data file not found or uncomplete"},
        Case{"absent", "vesk: " + module_dir + "/absent.so: cannot open"}}) {
    std::ostringstream err;
    EXPECT_THROW(load_data_module(module_dir + "/" + c.module + ".tts", {}, err), DataModuleRefused)
        << c.module;
    EXPECT_EQ(err.str().substr(0, c.want_prefix.size()), c.want_prefix) << err.str();
  }
}

TEST(DataStateText, BufferDoublesAndBadAnswersAreRefused) {
  std::ostringstream err;
  const auto m = load_data_module(module_dir + "/versioned.tts", std::vector<std::string>{"t"}, err);
  EXPECT_EQ(m->state_text.text(0).size(), 600u);
  EXPECT_EQ(m->state_text.text(1).substr(0, 3), "bcd");

  // Answering -1 at every size asks for a larger buffer for ever, so the retries must end in a
  // failure.
  const DataStateText never([](std::int32_t, char*, DataWord) { return -1; });
  EXPECT_THROW(never.text(0), DataModuleFailure);
  // An answer of one character more than the buffer holds must be refused, as reading that text
  // would run past the end.
  const DataStateText too_long([](std::int32_t size, char*, DataWord) { return size + 1; });
  EXPECT_THROW(too_long.text(0), DataModuleFailure);
}

}  // namespace
}  // namespace vesk::modules
