/*
 * Render boxes that pass pointer events to user callbacks. The listener box picks a callback by
 * event type from what is dispatched to it. The mouse region gets its hovers the same way, but its
 * enter and exit calls come from the mouse tracker and are converted to local coordinates here.
 */
#include "ui/gestures/pointer_render_boxes.h"

namespace ui {

void RenderPointerListener::handleEvent(const PointerEvent& event, const HitTestEntry& entry) {
  (void)entry;
  // Points at the chosen callback so that the switch copies nothing; it stays null for enter and
  // exit, which this box does not report.
  const PointerEventListener* listener = nullptr;
  switch (event.type) {
    case PointerEventType::down: listener = &listeners_.onPointerDown; break;
    case PointerEventType::move: listener = &listeners_.onPointerMove; break;
    case PointerEventType::up: listener = &listeners_.onPointerUp; break;
    case PointerEventType::cancel: listener = &listeners_.onPointerCancel; break;
    case PointerEventType::hover: listener = &listeners_.onPointerHover; break;
    case PointerEventType::scroll: listener = &listeners_.onPointerSignal; break;
    case PointerEventType::panZoomStart: listener = &listeners_.onPointerPanZoomStart; break;
    case PointerEventType::panZoomUpdate: listener = &listeners_.onPointerPanZoomUpdate; break;
    case PointerEventType::panZoomEnd: listener = &listeners_.onPointerPanZoomEnd; break;
    case PointerEventType::enter:
    case PointerEventType::exit: break;
  }
  // A copy: the callback may replace this object's listeners.
  if (!listener || !*listener) return;
  PointerEventListener call = *listener;
  call(event);
}

void RenderMouseRegion::configure(MouseRegionCallbacks callbacks, MouseCursor cursor, HitTestBehavior behavior) {
  callbacks_ = std::move(callbacks);
  cursor_ = cursor;
  setBehavior(behavior);
}

PointerEvent RenderMouseRegion::toLocal(const PointerEvent& event) const {
  Matrix4 toGlobal = getTransformTo(nullptr);
  // A transform that cannot be inverted, such as a scale to zero, falls back to the identity, so
  // the local position equals the window position.
  return event.transformed(toGlobal.invertible() ? toGlobal.inverted() : Matrix4());
}

void RenderMouseRegion::onEnter(const PointerEvent& event) {
  if (callbacks_.onEnter) {
    // Copied first, because the callback may call configure and replace the function while it
    // runs.
    PointerEventListener call = callbacks_.onEnter;
    call(toLocal(event));
  }
}

void RenderMouseRegion::onExit(const PointerEvent& event) {
  if (callbacks_.onExit) {
    PointerEventListener call = callbacks_.onExit;
    call(toLocal(event));
  }
}

void RenderMouseRegion::handleEvent(const PointerEvent& event, const HitTestEntry& entry) {
  (void)entry;
  if (event.type == PointerEventType::hover && callbacks_.onHover) {
    PointerEventListener call = callbacks_.onHover;
    // Passed on unchanged, unlike enter and exit, which go through toLocal.
    call(event);
  }
}

}  // namespace ui
