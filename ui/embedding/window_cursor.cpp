/*
 * Sends both parties' cursor choices through one apply callback.
 */
#include "ui/embedding/window_cursor.h"

namespace ui {

void WindowCursor::setHostCursor(MouseCursor cursor) {
  // Kept even when not shown, so that hostCursor() tells the latest choice.
  host_ = cursor;
  if (!toolkitCursor_ || toolkitCursor_() == MouseCursor::uncontrolled) apply_(cursor);
}

void WindowCursor::setToolkitCursor(MouseCursor cursor) {
  if (cursor != MouseCursor::defer && cursor != MouseCursor::uncontrolled) apply_(cursor);
}

}  // namespace ui
