#pragma once

#include <optional>

#include "ui/painting/color.h"
#include "ui/painting/decoration.h"
#include "ui/painting/geometry.h"

// Linear interpolation of painting values, for tweens and implicit
// animations: lerp(a, b, 0) is a, lerp(a, b, 1) is b. Values that cannot be
// blended (an absent side, a different shape) switch at the middle.

namespace ui {

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline Color lerp(Color a, Color b, double t) { return Color::lerp(a, b, t); }
inline Offset lerp(Offset a, Offset b, double t) { return {lerp(a.dx, b.dx, t), lerp(a.dy, b.dy, t)}; }
inline Size lerp(Size a, Size b, double t) { return {lerp(a.width, b.width, t), lerp(a.height, b.height, t)}; }
inline Rect lerp(const Rect& a, const Rect& b, double t) {
  return {lerp(a.left, b.left, t), lerp(a.top, b.top, t), lerp(a.right, b.right, t), lerp(a.bottom, b.bottom, t)};
}
inline EdgeInsets lerp(const EdgeInsets& a, const EdgeInsets& b, double t) {
  return {lerp(a.left, b.left, t), lerp(a.top, b.top, t), lerp(a.right, b.right, t), lerp(a.bottom, b.bottom, t)};
}
inline Alignment lerp(Alignment a, Alignment b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline Radius lerp(Radius a, Radius b, double t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline BorderRadius lerp(const BorderRadius& a, const BorderRadius& b, double t) {
  return {lerp(a.topLeft, b.topLeft, t), lerp(a.topRight, b.topRight, t), lerp(a.bottomLeft, b.bottomLeft, t),
          lerp(a.bottomRight, b.bottomRight, t)};
}

// An absent value blends with its neighbour's "nothing" where one exists
// (a transparent colour, zero radii), else switches at the middle.
template <class T>
std::optional<T> lerp(const std::optional<T>& a, const std::optional<T>& b, double t) {
  if (a && b) return lerp(*a, *b, t);
  return t < 0.5 ? a : b;
}
inline std::optional<Color> lerp(const std::optional<Color>& a, const std::optional<Color>& b, double t) {
  if (a && b) return lerp(*a, *b, t);
  if (a) return lerp(*a, a->withAlpha(0), t);
  if (b) return lerp(b->withAlpha(0), *b, t);
  return std::nullopt;
}

inline BorderSide lerp(const BorderSide& a, const BorderSide& b, double t) {
  return {lerp(a.color, b.color, t), lerp(a.width, b.width, t)};
}
inline Border lerp(const Border& a, const Border& b, double t) {
  return {lerp(a.top, b.top, t), lerp(a.right, b.right, t), lerp(a.bottom, b.bottom, t), lerp(a.left, b.left, t)};
}
inline BoxDecoration lerp(const BoxDecoration& a, const BoxDecoration& b, double t) {
  if (a.shape != b.shape) return t < 0.5 ? a : b;
  BoxDecoration result;
  result.color = lerp(a.color, b.color, t);
  result.border = lerp(a.border, b.border, t);
  if (a.borderRadius || b.borderRadius) {
    result.borderRadius = lerp(a.borderRadius.value_or(BorderRadius{}), b.borderRadius.value_or(BorderRadius{}), t);
  }
  result.shape = a.shape;
  return result;
}

}  // namespace ui
