#pragma once

#include "common/window_frame.h"
#include "host/os/geometry.h"

namespace gui {

// Where a point lies on the frameless window: its resize borders or its
// content. The window's own title band is content; the application starts
// moves from there.
enum class FrameRegion { client, top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

// A window that fills the screen (maximised or full screen) has no resize
// borders. `window` and `point` in the same coordinates; corners win over
// edges.
FrameRegion HitTestFrame(const Rect& window, Point point, bool fillsScreen,
                         double border = folivra::kWindowResizeBorderWidth);

}  // namespace gui
