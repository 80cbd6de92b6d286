#pragma once

#include <functional>
#include <map>
#include <optional>

#include "ui/gestures/recognizer.h"

namespace ui {

struct TapDownDetails {
  Offset globalPosition;
  Offset localPosition;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
};

struct TapUpDetails {
  Offset globalPosition;
  Offset localPosition;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
};

// A press and release in place, with the primary or the secondary button.
// The down callback comes once the tap wins or the pointer stays down past
// the press timeout; a release without winning waits for the arena.
class TapGestureRecognizer : public PrimaryPointerGestureRecognizer {
 public:
  TapGestureRecognizer() { deadline = kPressTimeout; }

  std::function<void(const TapDownDetails&)> onTapDown;
  std::function<void(const TapUpDetails&)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;
  std::function<void(const TapDownDetails&)> onSecondaryTapDown;
  std::function<void(const TapUpDetails&)> onSecondaryTapUp;
  std::function<void()> onSecondaryTap;
  std::function<void()> onSecondaryTapCancel;

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  bool isPointerAllowed(const PointerEvent& down) override;
  void addAllowedPointer(const PointerEvent& down) override;
  void handlePrimaryPointer(const PointerEvent& event) override;
  void didExceedDeadline() override { checkDown(); }

 private:
  void checkDown();
  void checkUp();
  void checkCancel();
  void reset();

  std::optional<PointerEvent> down_;
  std::optional<PointerEvent> up_;
  bool sentTapDown_ = false;
  bool wonArena_ = false;
};

// A tap that still fires when another gesture wins the arena after the tap
// completed (it accepts a rejection that arrives in its ready state), so a
// row can react to a click although an enclosing recognizer took the pointer.
class TransparentTapGestureRecognizer : public TapGestureRecognizer {
 public:
  void rejectGesture(int pointer) override;
};

// Two taps close together in time and place. The first tap's arena is held
// until the second arrives or the double-tap timeout passes, so other
// recognizers on the same pointer wait for the decision.
class DoubleTapGestureRecognizer : public GestureRecognizer {
 public:
  ~DoubleTapGestureRecognizer() override;
  void dispose() override;

  std::function<void(const TapDownDetails&)> onDoubleTapDown;
  std::function<void()> onDoubleTap;
  std::function<void()> onDoubleTapCancel;

  void acceptGesture(int pointer) override { (void)pointer; }
  void rejectGesture(int pointer) override;

 protected:
  bool isPointerAllowed(const PointerEvent& down) override;
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  struct Tracker {
    int pointer = 0;
    GestureArenaEntry entry;
    Offset initialPosition;
    int initialButtons = 0;
    Duration downTime{0};
    int routeId = 0;
  };
  void trackTap(const PointerEvent& down);
  void handleEvent(const PointerEvent& event);
  void reject(Tracker tracker);
  void reset();
  void registerFirstTap(Tracker tracker);
  void registerSecondTap(Tracker tracker);
  void clearTrackers();
  void freeze(Tracker& tracker);

  std::map<int, Tracker> trackers_;
  std::optional<Tracker> firstTap_;
  Timer doubleTapTimer_;
};

}  // namespace ui
