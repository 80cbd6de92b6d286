#pragma once

#include "ui/foundation/event_loop.h"
#include "ui/painting/geometry.h"

namespace ui {

enum class PointerDeviceKind { mouse, touch, stylus, trackpad };

// Button bits of PointerEvent::buttons.
inline constexpr int kPrimaryButton = 0x01;
inline constexpr int kSecondaryButton = 0x02;
inline constexpr int kMiddleButton = 0x04;
inline constexpr int kBackMouseButton = 0x08;
inline constexpr int kForwardMouseButton = 0x10;

enum class PointerEventType {
  down,
  move,
  up,
  cancel,
  hover,  // a mouse moving with no button pressed
  enter,  // sent by the mouse tracker to regions the pointer enters
  exit,   // ... and leaves; from the platform: the pointer left the window
  scroll,
  panZoomStart,  // a touch-pad gesture of two fingers
  panZoomUpdate,
  panZoomEnd,
};

// One pointer event: a plain value, so that it can be recorded and injected
// again later. Positions are in logical window coordinates; `localPosition`
// and `localDelta` are in the coordinates of whoever receives the event
// (`transform` maps window to local coordinates).
struct PointerEvent {
  PointerEventType type = PointerEventType::down;
  Duration timeStamp{0};
  // Identifies one contact from down to up: every down (every mouse press,
  // every touch, every pan-zoom start) takes a new id, because arenas held
  // past the up (a double tap's first tap) are kept by id. Hover events carry
  // the id of the mouse's last contact.
  int pointer = 0;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  int device = 0;
  int buttons = 0;
  Offset position;
  Offset delta;
  // Scroll signals: the amount to scroll, in logical pixels.
  Offset scrollDelta;
  // Pan-zoom: the pan since the start, the pan since the last update, and the
  // cumulative scale since the start.
  Offset pan;
  Offset panDelta;
  double scale = 1;

  Offset localPosition;
  Offset localDelta;
  Matrix4 transform;

  // The same event as seen in the coordinates `transform` maps to.
  PointerEvent transformed(const Matrix4& toLocal) const;
  bool isDown() const { return type == PointerEventType::down; }
  bool isUpOrCancel() const { return type == PointerEventType::up || type == PointerEventType::cancel; }
  bool isPanZoom() const {
    return type == PointerEventType::panZoomStart || type == PointerEventType::panZoomUpdate ||
           type == PointerEventType::panZoomEnd;
  }
};

// How far a pointer may move before it counts as a drag, by device.
inline constexpr double kTouchSlop = 18;
inline constexpr double kPanSlop = 36;
inline constexpr double kPrecisePointerHitSlop = 1;
inline constexpr double kPrecisePointerPanSlop = 2;
inline constexpr double kDoubleTapSlop = 100;
inline constexpr Duration kPressTimeout = std::chrono::milliseconds(100);
inline constexpr Duration kLongPressTimeout = std::chrono::milliseconds(500);
inline constexpr Duration kDoubleTapTimeout = std::chrono::milliseconds(300);
inline constexpr Duration kDoubleTapMinTime = std::chrono::milliseconds(40);

inline double computeHitSlop(PointerDeviceKind kind) {
  return kind == PointerDeviceKind::mouse ? kPrecisePointerHitSlop : kTouchSlop;
}
inline double computePanSlop(PointerDeviceKind kind) {
  return kind == PointerDeviceKind::mouse ? kPrecisePointerPanSlop : kPanSlop;
}

}  // namespace ui
