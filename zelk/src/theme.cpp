/*
 * Turns theme settings into numbers, rejecting malformed colours and clamping shares.
 */
#include "theme.h"

#include <charconv>

namespace zelk {

std::optional<uint32_t> parseArgbText(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Parsing stops without error at a non-hex character, so "ffe0e0gg" is caught only by the end
  // check.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int darkValueOf(double exclusion) {
  if (!(exclusion > 0)) return 0;  // NaN too
  if (exclusion >= 1) return 255;
  return static_cast<int>(exclusion * 255);
}

}  // namespace zelk
