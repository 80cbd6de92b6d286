/*
 * Sorts a point into content, edge or corner by comparing it with four strips along the inside of
 * the window's rectangle.
 */
#include "host/core/frame_hit_test.h"

namespace gui {

FrameRegion HitTestFrame(const Rect& window, Point point, bool fillsScreen, double border) {
  if (fillsScreen) return FrameRegion::client;
  const bool top = point.y < window.y + border;
  // With y 100, height 50 and border 8, this holds from 142 on; there is no outer limit, so points
  // beyond the window count too.
  const bool bottom = point.y >= window.y + window.height - border;
  const bool left = point.x < window.x + border;
  const bool right = point.x >= window.x + window.width - border;
  if (top && left) return FrameRegion::topLeft;
  if (top && right) return FrameRegion::topRight;
  if (bottom && left) return FrameRegion::bottomLeft;
  if (bottom && right) return FrameRegion::bottomRight;
  if (top) return FrameRegion::top;
  if (bottom) return FrameRegion::bottom;
  if (left) return FrameRegion::left;
  if (right) return FrameRegion::right;
  return FrameRegion::client;
}

}  // namespace gui
