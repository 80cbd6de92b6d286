#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelk {

// How frames are painted around and on the pages.
struct Theme {
  bool dark = false;
  uint32_t background = 0xffe0e0e0;  // ARGB
  uint32_t pageBorder = 0xffbdbdbd;
};

// "ffe0e0e0": eight hex digits of ARGB, alpha first. Anything else: none.
std::optional<uint32_t> parseArgbText(std::string_view text);

// Dark rendering of one B, G or R byte: white becomes 40, black 255.
inline uint8_t darkChannel(uint8_t v) {
  constexpr int a = 40;
  return static_cast<uint8_t>(a + (255 - v) * (255 - a) / 255);
}

}  // namespace zelk
