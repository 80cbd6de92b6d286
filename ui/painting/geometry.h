#pragma once

#include <cmath>

namespace ui {

// A point or a displacement in logical pixels.
struct Offset {
  double dx = 0;
  double dy = 0;

  friend bool operator==(const Offset&, const Offset&) = default;
  Offset operator+(const Offset& other) const { return {dx + other.dx, dy + other.dy}; }
  Offset operator-(const Offset& other) const { return {dx - other.dx, dy - other.dy}; }
};

// An axis-aligned rectangle by its four edges; a rectangle whose right is
// left of its left has a negative width and is kept as it is.
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static Rect fromLTRB(double left, double top, double right, double bottom) {
    return {left, top, right, bottom};
  }
  static Rect fromLTWH(double left, double top, double width, double height) {
    return {left, top, left + width, top + height};
  }

  friend bool operator==(const Rect&, const Rect&) = default;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  Offset topLeft() const { return {left, top}; }
  Offset topRight() const { return {right, top}; }
  Offset bottomLeft() const { return {left, bottom}; }
  Offset bottomRight() const { return {right, bottom}; }
  bool hasNaN() const {
    return std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom);
  }
};

}  // namespace ui
