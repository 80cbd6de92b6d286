#include "ui/embedding/window_cursor.h"

namespace ui {

void WindowCursor::setHostCursor(CursorShape shape) {
  host_ = shape;
  update();
}

void WindowCursor::setToolkitCursor(std::optional<CursorShape> shape) {
  toolkit_ = shape;
  update();
}

void WindowCursor::update() {
  if (applied_ == current()) return;
  applied_ = current();
  if (apply_) apply_(*applied_);
}

}  // namespace ui
