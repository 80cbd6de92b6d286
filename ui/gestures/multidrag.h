#pragma once

#include <functional>
#include <map>
#include <memory>

#include "ui/gestures/drag_details.h"
#include "ui/gestures/recognizer.h"

namespace ui {

// One pointer's drag, as started by a multi-drag recognizer.
class Drag {
 public:
  virtual ~Drag() = default;
  virtual void update(const DragUpdateDetails& details) { (void)details; }
  virtual void end(const DragEndDetails& details) { (void)details; }
  virtual void cancel() {}
};

// A Drag made of callbacks.
class CallbackDrag : public Drag {
 public:
  std::function<void(const DragUpdateDetails&)> onUpdate;
  std::function<void(const DragEndDetails&)> onEnd;
  std::function<void()> onCancel;
  void update(const DragUpdateDetails& d) override {
    if (onUpdate) onUpdate(d);
  }
  void end(const DragEndDetails& d) override {
    if (onEnd) onEnd(d);
  }
  void cancel() override {
    if (onCancel) onCancel();
  }
};

// Drags of several pointers at once, each started at its pointer-down
// position. Alone in the arena a drag starts at pointer-down; beside other
// recognizers (a tap on the same row) it starts once its pointer moves past
// the hit slop, and a press released in place is left to the others.
class ImmediateMultiDragGestureRecognizer : public GestureRecognizer {
 public:
  ~ImmediateMultiDragGestureRecognizer() override;
  void dispose() override;

  // Called when a pointer's drag starts, with the pointer-down position in
  // window coordinates; the drag returned gets that pointer's movements.
  std::function<std::unique_ptr<Drag>(Offset globalPosition)> onStart;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  struct PointerState {
    Offset initialPosition;
    Offset lastPosition;
    Offset lastLocalPosition;
    Offset pendingDelta;
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    GestureArenaEntry entry;
    int routeId = 0;
    std::unique_ptr<Drag> drag;
    VelocityTracker velocity;
  };
  void handleEvent(const PointerEvent& event);
  void removeState(int pointer);

  std::map<int, PointerState> pointers_;
};

}  // namespace ui
