#pragma once

#include <functional>
#include <map>

#include "ui/gestures/recognizer.h"

namespace ui {

struct ScaleStartDetails {
  Offset focalPoint;
  Offset localFocalPoint;
  int pointerCount = 0;
};

struct ScaleUpdateDetails {
  Offset focalPoint;
  Offset localFocalPoint;
  Offset focalPointDelta;
  double scale = 1;  // since the start of the gesture
  int pointerCount = 0;
};

struct ScaleEndDetails {
  int pointerCount = 0;
};

// Pinching with two or more touches, or with two fingers on a touch pad
// (pan-zoom events, whose scale is cumulative), and panning with one.
class ScaleGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  std::function<void(const ScaleStartDetails&)> onStart;
  std::function<void(const ScaleUpdateDetails&)> onUpdate;
  std::function<void(const ScaleEndDetails&)> onEnd;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override { stopTrackingPointer(pointer); }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void addAllowedPointerPanZoom(const PointerEvent& start) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(int pointer) override;

 private:
  enum class State { ready, possible, started };
  struct Contact {
    Offset origin;  // where a pan-zoom started
    Offset position;
    double scale = 1;  // pan-zoom contacts only
  };
  void track(int pointer, Offset position, const Matrix4& transform);
  // Takes the current contacts as the new reference, keeping the scale so far.
  void rebase();
  Offset focalPoint() const;
  double span() const;
  double scale() const;
  void update(const PointerEvent& event);

  State state_ = State::ready;
  std::map<int, Contact> contacts_;
  Matrix4 transform_;
  Offset initialFocalPoint_;
  Offset lastFocalPoint_;
  double initialSpan_ = 0;
  double baseScale_ = 1;
  double panZoomBase_ = 1;
  PointerDeviceKind kind_ = PointerDeviceKind::touch;
};

}  // namespace ui
