#pragma once

#include <functional>

namespace ui {

// The pointer's look over a region. `defer` lets the region below decide;
// `uncontrolled` leaves the cursor to whoever else sets it (the host, for
// areas whose cursor the engine chooses), so the two never fight.
enum class MouseCursor {
  defer,
  uncontrolled,
  basic,
  click,
  text,
  verticalText,
  forbidden,
  wait,
  progress,
  help,
  precise,
  move,
  grab,
  grabbing,
  none,
  resizeLeftRight,
  resizeUpDown,
  resizeUpLeftDownRight,
  resizeUpRightDownLeft,
  resizeColumn,
  resizeRow,
  zoomIn,
  zoomOut,
  copy,
  alias,
  contextMenu,
};

// Where the toolkit's chosen cursor goes; the embedding connects it to the
// window. Called on every change, never with `defer`; `uncontrolled` means
// the toolkit lets go, so the cursor the host chose shows again.
using MouseCursorSink = std::function<void(MouseCursor cursor)>;

}  // namespace ui
