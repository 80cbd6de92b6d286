/*
 * Sorts pointer events into clicks, double clicks and mouse drags and passes them to the widget's
 * callbacks. A release stores its position and starts a timer; the next press is compared with
 * both to spot a double click. Drag moves are parked in pendingDragUpdate_ and reported by a
 * throttle timer, with the end of the drag reporting what is left. Both timers capture `this`, so
 * dispose() cancels them.
 */
#include "ui/widgets/text_selection_gestures.h"

#include "ui/gestures/drag.h"
#include "ui/gestures/tap.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {

std::unique_ptr<StateBase> TextSelectionGestureDetector::createState() const {
  return std::make_unique<TextSelectionGestureDetectorState>();
}

void TextSelectionGestureDetectorState::handleTapDown(Offset global) {
  // Runs for every press, so the second press of a double click reports onTapDown and then
  // onDoubleTapDown.
  if (widget().args.onTapDown) widget().args.onTapDown(global);
  if (doubleTapTimer_.isActive() && lastTapOffset_ &&
      (global - *lastTapOffset_).distance() <= kDoubleTapSlop) {
    // Forgetting the first click keeps a third quick press from pairing with it: three clicks give
    // single, double, single.
    doubleTapTimer_.cancel();
    lastTapOffset_.reset();
    isDoubleTap_ = true;
    if (widget().args.onDoubleTapDown) widget().args.onDoubleTapDown(global);
  }
}

void TextSelectionGestureDetectorState::handleTapUp(Offset global) {
  // The release that ends a double click reports nothing and starts no timer. For a single click
  // the time window opens here, at the release, not at the press.
  if (!isDoubleTap_) {
    if (widget().args.onSingleTapUp) widget().args.onSingleTapUp(global);
    lastTapOffset_ = global;
    doubleTapTimer_ = Timer(kDoubleTapTimeout, [this] { lastTapOffset_.reset(); });
  }
  isDoubleTap_ = false;
}

void TextSelectionGestureDetectorState::handleDragStart(Offset global) {
  dragStart_ = global;
  if (widget().args.onDragSelectionStart) widget().args.onDragSelectionStart(global);
}

void TextSelectionGestureDetectorState::handleDragUpdate(Offset global) {
  pendingDragUpdate_ = global;
  // Later moves only overwrite the parked position: moves at 0, 20 and 40 ms give one report at 50
  // ms, with the position from 40 ms.
  if (!dragThrottle_.isActive()) {
    dragThrottle_ = Timer(TextSelectionGestureDetector::kDragThrottle, [this] { reportDragUpdate(); });
  }
}

void TextSelectionGestureDetectorState::reportDragUpdate() {
  dragThrottle_.cancel();
  if (dragStart_ && pendingDragUpdate_ && widget().args.onDragSelectionUpdate) {
    widget().args.onDragSelectionUpdate(*dragStart_, *pendingDragUpdate_);
  }
  pendingDragUpdate_.reset();
}

void TextSelectionGestureDetectorState::handleDragEnd() {
  // Must come before the resets, since reportDragUpdate() needs both the start and the parked
  // position. A cancelled drag ends here too.
  if (dragThrottle_.isActive()) reportDragUpdate();
  dragStart_.reset();
  pendingDragUpdate_.reset();
}

void TextSelectionGestureDetectorState::dispose() {
  doubleTapTimer_.cancel();
  dragThrottle_.cancel();
}

WidgetRef TextSelectionGestureDetectorState::build(BuildContext&) {
  return RawGestureDetector({
      .gestures =
          {
              gestureFactory<TransparentTapGestureRecognizer>([this](TransparentTapGestureRecognizer& r) {
                // The handlers look up widget().args when an event arrives, so they use the
                // callbacks of the current widget.
                r.onTapDown = [this](const TapDownDetails& d) { handleTapDown(d.globalPosition); };
                r.onTapUp = [this](const TapUpDetails& d) { handleTapUp(d.globalPosition); };
              }),
              // Selecting by dragging is for the mouse; touch drags scroll.
              gestureFactory<PanGestureRecognizer>([this](PanGestureRecognizer& r) {
                r.supportedDevices = {PointerDeviceKind::mouse};
                r.dragStartBehavior = DragStartBehavior::down;
                r.onStart = [this](const DragStartDetails& d) { handleDragStart(d.globalPosition); };
                r.onUpdate = [this](const DragUpdateDetails& d) { handleDragUpdate(d.globalPosition); };
                r.onEnd = [this](const DragEndDetails&) { handleDragEnd(); };
                r.onCancel = [this] { handleDragEnd(); };
              }),
          },
      .behavior = HitTestBehavior::translucent,
      .child = widget().args.child,
  });
}

}  // namespace ui
