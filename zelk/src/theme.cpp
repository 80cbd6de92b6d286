#include "theme.h"

#include <charconv>

namespace zelk {

std::optional<uint32_t> parseArgbText(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace zelk
