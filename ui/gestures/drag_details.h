#pragma once

#include <optional>

#include "ui/gestures/events.h"

namespace ui {

struct DragDownDetails {
  Offset globalPosition;
  Offset localPosition;
};

struct DragStartDetails {
  Offset globalPosition;
  Offset localPosition;
  Duration sourceTimeStamp{0};
  PointerDeviceKind kind = PointerDeviceKind::mouse;
};

struct DragUpdateDetails {
  Offset globalPosition;
  Offset localPosition;
  Offset delta;
  // The delta along the drag's axis, for one-axis drags.
  std::optional<double> primaryDelta;
  Duration sourceTimeStamp{0};
};

struct DragEndDetails {
  Offset velocity;  // logical pixels per second
  std::optional<double> primaryVelocity;
};

// Estimates a pointer's velocity from its recent positions.
class VelocityTracker {
 public:
  void addPosition(Duration time, Offset position);
  // The velocity when the pointer is released at `releaseTime`: only the
  // movement shortly before the release counts, and a rest before the
  // release slows it, so a pointer that stopped before it let go does not fly.
  Offset velocity(Duration releaseTime) const;

 private:
  struct Sample {
    Duration time;
    Offset position;
  };
  static constexpr int kCapacity = 20;
  Sample samples_[kCapacity];
  int count_ = 0;
  int next_ = 0;
};

}  // namespace ui
