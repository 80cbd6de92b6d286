#include "ui/embedding/window_cursor.h"

namespace ui {

void WindowCursor::setHostCursor(MouseCursor cursor) {
  host_ = cursor;
  if (!toolkitCursor_ || toolkitCursor_() == MouseCursor::uncontrolled) apply_(cursor);
}

void WindowCursor::setToolkitCursor(MouseCursor cursor) {
  if (cursor == MouseCursor::defer) return;
  // When the toolkit lets go, the host's last choice shows again.
  apply_(cursor == MouseCursor::uncontrolled ? host_ : cursor);
}

}  // namespace ui
