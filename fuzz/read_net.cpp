// Fuzz target of one reader (VESK_FUZZ_NOTATION: net, ndr, tpn or pnml):
// the input is read as a net in that notation and prepared for analysis.
// A refused net ends with Bye after its message, which is the normal end of
// a bad input; anything else that escapes (an internal error, a sanitizer
// report) is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "net/failures.hpp"
#include "net/prepare/prepare.hpp"
#include "readers/read_net.hpp"

#define VESK_FUZZ_TEXT_(x) #x
#define VESK_FUZZ_TEXT(x) VESK_FUZZ_TEXT_(x)

namespace {

const std::string extension = VESK_FUZZ_TEXT(VESK_FUZZ_NOTATION);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesk;
  const auto notation = readers::notation_from_name(extension);
  if (!notation) __builtin_trap();
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream err;
  try {
    ParsedNet parsed = readers::read_input_net(*notation, input, "fuzz." + extension, err);
    PrepareOptions options;
    NetFlags flags;
    (void)prepare_net(parsed, options, flags, err);
  } catch (const Bye&) {
  }
  return 0;
}
