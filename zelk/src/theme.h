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

// The dark value of frames: white pages show as 40.
inline constexpr int kFrameDarkValue = 40;

// Dark rendering of one B, G or R byte with dark value `a` (0 to 255):
// white becomes a, black 255; integer arithmetic, truncating.
inline uint8_t darkChannel(uint8_t v, int a = kFrameDarkValue) {
  return static_cast<uint8_t>(a + (255 - v) * (255 - a) / 255);
}

// The dark value for an exclusion share (0.16 gives 40): its integer part
// of 255ths, kept within 0 to 255.
int darkValueOf(double exclusion);

}  // namespace zelk
