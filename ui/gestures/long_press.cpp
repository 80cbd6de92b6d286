/*
 * Turns a primary press that outlasts the deadline into long-press callbacks. The base class runs
 * the timer and the slop check; when the timer fires, didExceedDeadline claims the arena and sets
 * accepted_, and from then on moves, the release and a cancel of the primary pointer are reported.
 * A release before that rejects the gesture instead.
 */
#include "ui/gestures/long_press.h"

namespace ui {

LongPressGestureRecognizer::LongPressGestureRecognizer() {
  deadline = kLongPressTimeout;
  // With no tolerance after acceptance, the finger may wander any distance and still produce move
  // updates.
  postAcceptSlopTolerance.reset();
  supportedDevices = {PointerDeviceKind::touch};
}

bool LongPressGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  // An exact match, not a bit test: primary plus secondary (0x03) is refused.
  if (down.buttons != kPrimaryButton) return false;
  if (!onLongPressStart && !onLongPress && !onLongPressMoveUpdate && !onLongPressEnd && !onLongPressUp) return false;
  return PrimaryPointerGestureRecognizer::isPointerAllowed(down);
}

void LongPressGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  // Checked before the base call, which leaves the ready state; a second finger must not replace
  // the recorded down event.
  if (state() == GestureRecognizerState::ready) {
    accepted_ = false;
    down_ = down;
  }
  PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void LongPressGestureRecognizer::didExceedDeadline() {
  resolve(GestureDisposition::accepted);
  accepted_ = true;
  // Called on the base explicitly, because the override here does nothing. It marks the pointer
  // accepted, which ends the pre-accept slop check.
  PrimaryPointerGestureRecognizer::acceptGesture(*primaryPointer());
  if (onLongPressStart) onLongPressStart({down_.position, down_.localPosition});
  if (onLongPress) onLongPress();
}

void LongPressGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  switch (event.type) {
    case PointerEventType::up:
      if (accepted_) {
        if (onLongPressEnd) onLongPressEnd({event.position, event.localPosition});
        if (onLongPressUp) onLongPressUp();
      } else {
        resolve(GestureDisposition::rejected);
      }
      accepted_ = false;
      break;
    case PointerEventType::cancel:
      if (accepted_ && onLongPressCancel) onLongPressCancel();
      resolve(GestureDisposition::rejected);
      accepted_ = false;
      break;
    case PointerEventType::move:
      if (accepted_ && onLongPressMoveUpdate) onLongPressMoveUpdate({event.position, event.localPosition});
      break;
    default:
      break;
  }
}

// Winning the arena early must not reach the base version: that cancels the timer, and the long
// press would never fire.
void LongPressGestureRecognizer::acceptGesture(int pointer) { (void)pointer; }  // decided by the deadline

void LongPressGestureRecognizer::rejectGesture(int pointer) {
  // Only a press already reported as started gets a cancel call; one rejected before the deadline
  // ends silently.
  if (pointer == primaryPointer() && accepted_ && onLongPressCancel) onLongPressCancel();
  accepted_ = false;
  PrimaryPointerGestureRecognizer::rejectGesture(pointer);
}

}  // namespace ui
