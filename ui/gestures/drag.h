#pragma once

#include <functional>
#include <map>

#include "ui/gestures/drag_details.h"
#include "ui/gestures/recognizer.h"

namespace ui {

// Where a drag's start is reported: at the pointer's down position, or where
// the drag won (the down position plus the slop travelled).
enum class DragStartBehavior { down, start };

// A pointer moved far enough to be a drag. Subclasses say along which axis
// the distance counts. A `slop` of 0 makes the drag win at pointer-down.
class DragGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  std::function<void(const DragDownDetails&)> onDown;
  std::function<void(const DragStartDetails&)> onStart;
  std::function<void(const DragUpdateDetails&)> onUpdate;
  std::function<void(const DragEndDetails&)> onEnd;
  std::function<void()> onCancel;
  DragStartBehavior dragStartBehavior = DragStartBehavior::start;
  // The distance to travel before the drag wins; unset: the device's default.
  std::optional<double> slop;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  bool isPointerAllowed(const PointerEvent& down) override;
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(int pointer) override;

  // The distance moved along this drag's axis, from a global movement.
  virtual double axisDistance(Offset delta) const = 0;
  virtual double defaultSlop(PointerDeviceKind kind) const = 0;
  // The part of a movement this drag reports.
  virtual Offset deltaForDetails(Offset delta) const = 0;
  virtual std::optional<double> primaryValue(Offset value) const = 0;

 private:
  enum class State { ready, possible, accepted };
  bool hasSufficientDistance() const;
  void sendUpdate(const PointerEvent& event);

  State state_ = State::ready;
  Offset initialPosition_;
  Offset initialLocalPosition_;
  Offset pendingDelta_;
  Offset pendingLocalDelta_;
  Duration lastTimeStamp_{0};
  // The time of the latest event followed, the release when the drag ends.
  Duration lastEventTime_{0};
  PointerDeviceKind kind_ = PointerDeviceKind::mouse;
  Matrix4 transform_;
  std::map<int, VelocityTracker> velocity_;
};

// Movement in any direction.
class PanGestureRecognizer : public DragGestureRecognizer {
 protected:
  double axisDistance(Offset delta) const override { return delta.distance(); }
  double defaultSlop(PointerDeviceKind kind) const override { return computePanSlop(kind); }
  Offset deltaForDetails(Offset delta) const override { return delta; }
  std::optional<double> primaryValue(Offset) const override { return std::nullopt; }
};

class HorizontalDragGestureRecognizer : public DragGestureRecognizer {
 protected:
  double axisDistance(Offset delta) const override { return delta.dx; }
  double defaultSlop(PointerDeviceKind kind) const override { return computeHitSlop(kind); }
  Offset deltaForDetails(Offset delta) const override { return {delta.dx, 0}; }
  std::optional<double> primaryValue(Offset value) const override { return value.dx; }
};

class VerticalDragGestureRecognizer : public DragGestureRecognizer {
 protected:
  double axisDistance(Offset delta) const override { return delta.dy; }
  double defaultSlop(PointerDeviceKind kind) const override { return computeHitSlop(kind); }
  Offset deltaForDetails(Offset delta) const override { return {0, delta.dy}; }
  std::optional<double> primaryValue(Offset value) const override { return value.dy; }
};

}  // namespace ui
