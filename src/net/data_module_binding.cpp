/*
 * Obtains a data word's text by calling the module again with a doubled buffer after each negative
 * answer, until the text fits or the size cap has been tried.
 */
#include "net/data_module_binding.hpp"

namespace vesk {

std::string_view DataStateText::text(DataWord word) const {
  for (;;) {
    const auto size = static_cast<std::int32_t>(buffer_.size());
    const std::int32_t n = entry_(size, buffer_.data(), word);
    if (n > size) throw DataModuleFailure("sprint_state answered a text longer than its buffer");
    if (n >= 0) return {buffer_.data(), static_cast<std::size_t>(n)};
    if (buffer_.size() >= size_cap) throw DataModuleFailure("sprint_state found no buffer large enough");
    buffer_.assign(buffer_.size() * 2, '0');
  }
}

}  // namespace vesk
