#pragma once

#include <functional>

#include "ui/gestures/events.h"

namespace ui {

// One pointer driven by a test, step by step: down, moves, up. Each event is
// stamped with the loop's current time and handled (microtasks included)
// before the call returns.
class TestGesture {
 public:
  using Dispatcher = std::function<void(PointerEvent)>;
  TestGesture(Dispatcher dispatch, int pointer, PointerDeviceKind kind, int buttons, int device = 0)
      : dispatch_(std::move(dispatch)), pointer_(pointer), kind_(kind), buttons_(buttons), device_(device) {}

  void down(Offset position);
  void moveTo(Offset position);
  void moveBy(Offset delta) { moveTo(position_ + delta); }
  void up();
  void cancel();
  Offset position() const { return position_; }
  int pointer() const { return pointer_; }

 private:
  PointerEvent event(PointerEventType type) const;
  Dispatcher dispatch_;
  int pointer_;
  PointerDeviceKind kind_;
  int buttons_;
  int device_;
  Offset position_;
  bool isDown_ = false;
};

}  // namespace ui
