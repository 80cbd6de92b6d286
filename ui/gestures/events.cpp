/*
 * Restates a pointer event in its receiver's coordinates, leaving the window position and delta as
 * they were.
 */
#include "ui/gestures/events.h"

namespace ui {

PointerEvent PointerEvent::transformed(const Matrix4& toLocal) const {
  PointerEvent event = *this;
  event.transform = toLocal;
  event.localPosition = toLocal.transformPoint(position);
  // Mapping both ends of the movement and subtracting cancels any translation: under a pure shift
  // localDelta equals delta.
  event.localDelta = event.localPosition - toLocal.transformPoint(position - delta);
  return event;
}

}  // namespace ui
