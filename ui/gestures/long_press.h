#pragma once

#include <functional>

#include "ui/gestures/recognizer.h"

namespace ui {

struct LongPressStartDetails {
  Offset globalPosition;
  Offset localPosition;
};
struct LongPressMoveUpdateDetails {
  Offset globalPosition;
  Offset localPosition;
};
struct LongPressEndDetails {
  Offset globalPosition;
  Offset localPosition;
};

// A primary press held in place past the long-press timeout. Only touch takes
// part by default (`supportedDevices`): a mouse held down is a press, not a
// long press.
class LongPressGestureRecognizer : public PrimaryPointerGestureRecognizer {
 public:
  LongPressGestureRecognizer();

  std::function<void(const LongPressStartDetails&)> onLongPressStart;
  std::function<void()> onLongPress;
  std::function<void(const LongPressMoveUpdateDetails&)> onLongPressMoveUpdate;
  std::function<void(const LongPressEndDetails&)> onLongPressEnd;
  std::function<void()> onLongPressUp;
  std::function<void()> onLongPressCancel;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  bool isPointerAllowed(const PointerEvent& down) override;
  void addAllowedPointer(const PointerEvent& down) override;
  void handlePrimaryPointer(const PointerEvent& event) override;
  void didExceedDeadline() override;

 private:
  bool accepted_ = false;
  PointerEvent down_;
};

}  // namespace ui
