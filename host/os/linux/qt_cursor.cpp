#include "host/os/linux/qt_cursor.h"

#include <QtGui/QCursor>

namespace gui {

Point QtCursor::position() const {
  const QPoint at = QCursor::pos();
  return {double(at.x()), double(at.y())};
}

}  // namespace gui
