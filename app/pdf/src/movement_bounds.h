#pragma once

#include <algorithm>

#include "ui/painting/geometry.h"

namespace folivra {

// Keeping an element on its paper. Each function cuts a change short where it
// would take the rectangle further past `bounds` than it already was: a box
// inside stays inside, and one that sticks out (made by another program) can
// come back but not leave further, and does not jump when it is grabbed.

// `delta` applied to `rect`, cut short on each axis.
inline ui::Offset movementWithin(const ui::Rect& rect, ui::Offset delta, const ui::Rect& bounds) {
  const auto axis = [](double d, double low, double high, double lowBound, double highBound) {
    return std::clamp(d, std::min(0.0, lowBound - low), std::max(0.0, highBound - high));
  };
  return {axis(delta.dx, rect.left, rect.right, bounds.left, bounds.right),
          axis(delta.dy, rect.top, rect.bottom, bounds.top, bounds.bottom)};
}

// `resized`, made from `start` by moving some of its edges, with each edge
// stopped at `bounds`. An edge pulled across the opposite one still leaves
// `minimumSize` of the rectangle inside.
inline ui::Rect edgesWithin(const ui::Rect& start, const ui::Rect& resized, const ui::Rect& bounds,
                            double minimumSize) {
  const auto edge = [](double value, double from, double lowBound, double highBound) {
    return std::clamp(value, std::min(from, lowBound), std::max(from, highBound));
  };
  return ui::Rect::fromLTRB(edge(resized.left, start.left, bounds.left, bounds.right - minimumSize),
                            edge(resized.top, start.top, bounds.top, bounds.bottom - minimumSize),
                            edge(resized.right, start.right, bounds.left + minimumSize, bounds.right),
                            edge(resized.bottom, start.bottom, bounds.top + minimumSize, bounds.bottom));
}

// A point dragged by `delta`, cut short like a rectangle's corner.
inline ui::Offset pointWithin(ui::Offset point, ui::Offset delta, const ui::Rect& bounds) {
  return point + movementWithin(ui::Rect::fromLTRB(point.dx, point.dy, point.dx, point.dy), delta, bounds);
}

}  // namespace folivra
