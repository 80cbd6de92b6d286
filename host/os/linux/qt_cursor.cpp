#include "host/os/linux/qt_cursor.h"

#include <QtGui/QCursor>

#include "ui/embedding/window_cursor.h"

namespace gui {
namespace {

ui::CursorShape toolkitShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow:
      return ui::CursorShape::basic;
    case CursorShape::hand:
      return ui::CursorShape::click;
    case CursorShape::ibeam:
      return ui::CursorShape::text;
    case CursorShape::cross:
      return ui::CursorShape::precise;
    case CursorShape::wait:
      return ui::CursorShape::wait;
    case CursorShape::resizeLeftRight:
      return ui::CursorShape::resizeLeftRight;
    case CursorShape::resizeUpDown:
      return ui::CursorShape::resizeUpDown;
    case CursorShape::resizeUpLeftDownRight:
      return ui::CursorShape::resizeUpLeftDownRight;
    case CursorShape::resizeUpRightDownLeft:
      return ui::CursorShape::resizeUpRightDownLeft;
    case CursorShape::move:
      return ui::CursorShape::move;
  }
  return ui::CursorShape::basic;
}

}  // namespace

Point QtCursor::position() const {
  const QPoint at = QCursor::pos();
  return {double(at.x()), double(at.y())};
}

void QtCursor::setShape(CursorShape shape) { windowCursor_.setHostCursor(toolkitShape(shape)); }

}  // namespace gui
