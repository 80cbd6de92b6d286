/*
 * Builds the events of one pointer and hands them to the dispatcher, with position and pressed
 * state kept between calls.
 */
#include "ui/testing/test_gesture.h"

namespace ui {

PointerEvent TestGesture::event(PointerEventType type) const {
  PointerEvent e;
  e.type = type;
  e.pointer = pointer_;
  e.kind = kind_;
  e.device = device_;
  // An up or hover reports no buttons, while a cancel still carries those of the gesture.
  e.buttons = type == PointerEventType::up || type == PointerEventType::hover ? 0 : buttons_;
  e.position = position_;
  return e;
}

void TestGesture::down(Offset position) {
  position_ = position;
  isDown_ = true;
  dispatch_(event(PointerEventType::down));
}

void TestGesture::moveTo(Offset position) {
  PointerEvent e = event(isDown_ ? PointerEventType::move : PointerEventType::hover);
  // The delta needs the old position, so position_ is updated only on the next line.
  e.delta = position - position_;
  e.position = position_ = position;
  dispatch_(e);
}

void TestGesture::up() {
  isDown_ = false;
  dispatch_(event(PointerEventType::up));
}

void TestGesture::cancel() {
  isDown_ = false;
  dispatch_(event(PointerEventType::cancel));
}

}  // namespace ui
