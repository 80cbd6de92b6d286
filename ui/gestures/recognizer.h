#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ui/foundation/timer.h"
#include "ui/gestures/arena.h"
#include "ui/gestures/events.h"

namespace ui {

class GestureBinding;

// Decides from pointer events whether a gesture happened. A recognizer is
// given the down events of pointers it may track (`addPointer`, usually from a
// Listener's onPointerDown); it then follows them through the pointer router
// and competes for them in the gesture arena.
class GestureRecognizer : public GestureArenaMember {
 public:
  GestureRecognizer();
  ~GestureRecognizer() override;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  void addPointer(const PointerEvent& down);
  // The start of a touch-pad pan-zoom; only recognizers that take them act.
  void addPointerPanZoom(const PointerEvent& start);
  // Stops tracking and leaves every arena; call before letting go of it.
  virtual void dispose();

  // Device kinds this recognizer takes; all when empty.
  std::set<PointerDeviceKind> supportedDevices;
  // Which button masks of a down event this recognizer takes; all when unset.
  std::function<bool(int buttons)> allowedButtonsFilter;

 protected:
  virtual bool isPointerAllowed(const PointerEvent& down);
  virtual void addAllowedPointer(const PointerEvent& down) { (void)down; }
  virtual void handleNonAllowedPointer(const PointerEvent& down) { (void)down; }
  virtual void addAllowedPointerPanZoom(const PointerEvent& start) { (void)start; }

  // The binding of the window the pointers belong to; null once it is gone.
  GestureBinding* binding() const;

 private:
  GestureBinding* binding_ = nullptr;
  std::weak_ptr<bool> bindingAlive_;
};

// A recognizer that follows one or more pointers as one gesture and resolves
// all its arena entries together.
class OneSequenceGestureRecognizer : public GestureRecognizer {
 public:
  ~OneSequenceGestureRecognizer() override;
  void dispose() override;
  void acceptGesture(int pointer) override { (void)pointer; }
  void rejectGesture(int pointer) override { (void)pointer; }

 protected:
  virtual void handleEvent(const PointerEvent& event) = 0;
  virtual void didStopTrackingLastPointer(int pointer) = 0;

  void startTrackingPointer(int pointer, const Matrix4& transform);
  void stopTrackingPointer(int pointer);
  void stopTrackingIfPointerNoLongerDown(const PointerEvent& event);
  // Accepts or rejects every pointer still undecided.
  void resolve(GestureDisposition disposition);
  void resolvePointer(int pointer, GestureDisposition disposition);
  bool isTracking(int pointer) const { return routes_.contains(pointer); }

 private:
  void stopAll();
  std::map<int, int> routes_;  // pointer -> route id
  std::map<int, GestureArenaEntry> entries_;
};

enum class GestureRecognizerState { ready, possible, defunct };

// Follows one primary pointer: gives up when it moves past the slop before
// (or after) acceptance, and can act when it stays down past a deadline.
class PrimaryPointerGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  std::optional<Duration> deadline;
  std::optional<double> preAcceptSlopTolerance = kTouchSlop;
  std::optional<double> postAcceptSlopTolerance = kTouchSlop;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;
  GestureRecognizerState state() const { return state_; }
  std::optional<int> primaryPointer() const { return primaryPointer_; }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(int pointer) override;
  virtual void handlePrimaryPointer(const PointerEvent& event) = 0;
  virtual void didExceedDeadline() {}
  Offset initialGlobalPosition() const { return initialPosition_; }
  // The gesture failed (moved too far, buttons changed): leaves the arena
  // and stops following the pointer. A gesture that had already won hears
  // its rejection from here, as its arena has nobody left to tell it.
  void giveUp();

 private:
  GestureRecognizerState state_ = GestureRecognizerState::ready;
  std::optional<int> primaryPointer_;
  Offset initialPosition_;
  bool primaryPointerAccepted_ = false;
  Timer timer_;
};

}  // namespace ui
