#pragma once

#include "ui/gestures/events.h"
#include "ui/painting/geometry.h"

namespace folivra::testing {

// A pointer event for a view laid out at the window's origin, where the
// window's and the view's coordinates agree; the primary button held
// unless told otherwise.
inline ui::PointerEvent pointerAt(ui::PointerEventType type, ui::Offset at, int buttons = ui::kPrimaryButton) {
  ui::PointerEvent event;
  event.type = type;
  event.buttons = buttons;
  event.position = event.localPosition = at;
  return event;
}

}  // namespace folivra::testing
