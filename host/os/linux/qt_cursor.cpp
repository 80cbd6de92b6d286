/*
 * Reads the pointer's place from Qt, and sets its shape by translating the host's cursor shape
 * into the toolkit's and handing that to the shared window cursor.
 */
#include "host/os/linux/qt_cursor.h"

#include <QtGui/QCursor>

#include "ui/embedding/window_cursor.h"
#include "ui/services/mouse_cursor.h"

namespace gui {
namespace {

ui::MouseCursor toolkitShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow:
      return ui::MouseCursor::basic;
    case CursorShape::hand:
      return ui::MouseCursor::click;
    case CursorShape::ibeam:
      return ui::MouseCursor::text;
    case CursorShape::cross:
      return ui::MouseCursor::precise;
    case CursorShape::wait:
      return ui::MouseCursor::wait;
    case CursorShape::resizeLeftRight:
      return ui::MouseCursor::resizeLeftRight;
    case CursorShape::resizeUpDown:
      return ui::MouseCursor::resizeUpDown;
    case CursorShape::resizeUpLeftDownRight:
      return ui::MouseCursor::resizeUpLeftDownRight;
    case CursorShape::resizeUpRightDownLeft:
      return ui::MouseCursor::resizeUpRightDownLeft;
    case CursorShape::move:
      return ui::MouseCursor::move;
  }
  // Reached only by a value outside the cases above; with no default label, a compiler can warn
  // when a new shape lacks a case.
  return ui::MouseCursor::basic;
}

}  // namespace

Point QtCursor::position() const {
  // Whole logical pixels on the desktop, not relative to a window.
  const QPoint at = QCursor::pos();
  return {double(at.x()), double(at.y())};
}

void QtCursor::setShape(CursorShape shape) { windowCursor_.setHostCursor(toolkitShape(shape)); }

}  // namespace gui
