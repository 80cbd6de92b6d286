/*
 * Holds a colour as one packed integer and converts between that, separate channels and fractional
 * opacity. The factories and with... methods all end in fromARGB, while opacities first pass
 * through alphaFromOpacity.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

// A 32-bit ARGB colour, alpha in the top byte.
struct Color {
  uint32_t value = 0;

  constexpr Color() = default;
  constexpr explicit Color(uint32_t argb) : value(argb) {}

  // Channels are masked, not clamped: 256 wraps to 0 and -1 becomes 255, so callers must stay
  // within 0 to 255.
  static constexpr Color fromARGB(int a, int r, int g, int b) {
    return Color((uint32_t(a & 0xff) << 24) | (uint32_t(r & 0xff) << 16) |
                 (uint32_t(g & 0xff) << 8) | uint32_t(b & 0xff));
  }
  static Color fromRGBO(int r, int g, int b, double opacity) {
    return fromARGB(alphaFromOpacity(opacity), r, g, b);
  }

  constexpr int alpha() const { return int(value >> 24); }
  constexpr int red() const { return int((value >> 16) & 0xff); }
  constexpr int green() const { return int((value >> 8) & 0xff); }
  constexpr int blue() const { return int(value & 0xff); }
  constexpr double opacity() const { return alpha() / 255.0; }

  constexpr Color withAlpha(int a) const { return fromARGB(a, red(), green(), blue()); }
  Color withOpacity(double opacity) const { return withAlpha(alphaFromOpacity(opacity)); }

  // Straight per-channel interpolation, as colour fades expect.
  static Color lerp(Color a, Color b, double t) {
    // A t outside 0 to 1 extrapolates and is then clamped: from 0 to 200 at t = 1.5 gives 300,
    // stored as 255. Without the clamp the mask in fromARGB would wrap it.
    auto mix = [t](int x, int y) { return int(std::lround(std::clamp(x + (y - x) * t, 0.0, 255.0))); };
    return fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()), mix(a.green(), b.green()),
                    mix(a.blue(), b.blue()));
  }

  static int alphaFromOpacity(double opacity) {
    // Clamping lets NaN through and rounding it has no defined result, so it counts as fully
    // transparent.
    if (std::isnan(opacity)) return 0;
    return int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
  }

  friend constexpr bool operator==(Color, Color) = default;
};

namespace Colors {
inline constexpr Color transparent{0x00000000};
inline constexpr Color black{0xFF000000};
inline constexpr Color white{0xFFFFFFFF};
inline constexpr Color red{0xFFF44336};
inline constexpr Color green{0xFF4CAF50};
inline constexpr Color blue{0xFF2196F3};
inline constexpr Color grey{0xFF9E9E9E};
}  // namespace Colors

}  // namespace ui
