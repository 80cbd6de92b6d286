#pragma once

#include <algorithm>

#include "common/window_frame.h"
#include "ui/painting/geometry.h"

namespace folivra {

// How far each edge of `box` (in the window's logical pixels) lies inside
// the band along the window's edges where a press resizes the window; none
// for a window that fills the screen, which has no such band. A control at
// a box's edge stands that far in to take its presses.
inline ui::EdgeInsets resizeBorderOverlap(const ui::Rect& box, ui::Size window, bool fillsScreen) {
  if (fillsScreen) return {};
  const auto inside = [](double distanceFromWindowEdge) {
    return std::max(0.0, kWindowResizeBorderWidth - distanceFromWindowEdge);
  };
  return {inside(box.left), inside(box.top), inside(window.width - box.right), inside(window.height - box.bottom)};
}

}  // namespace folivra
