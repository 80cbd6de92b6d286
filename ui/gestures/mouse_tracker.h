#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/gestures/events.h"
#include "ui/rendering/hit_test.h"
#include "ui/services/mouse_cursor.h"

namespace ui {

// What a hover region asks of the mouse tracker. A render object that is a
// region implements it and appears in the hit path; `onHover` arrives through
// the object's own handleEvent.
class MouseTrackerAnnotation {
 public:
  virtual ~MouseTrackerAnnotation() = default;
  virtual void onEnter(const PointerEvent& event) = 0;
  virtual void onExit(const PointerEvent& event) = 0;
  virtual MouseCursor cursor() const = 0;
};

// Follows each mouse over the window: which regions it is in (entered and
// left as the pointer moves or the layout changes under it; a region removed
// from the tree is left without an exit call) and which cursor shows. The cursor's owner is the innermost region that does not defer;
// without one the cursor is `basic`.
class MouseTracker {
 public:
  using HitTester = std::function<HitTestResult(Offset position)>;
  explicit MouseTracker(HitTester hitTester) : hitTester_(std::move(hitTester)) {}

  // The sink hears the current cursor at once and then every change.
  void setCursorSink(MouseCursorSink sink);
  // The cursor last chosen (`uncontrolled` while the toolkit lets go).
  MouseCursor currentCursor() const { return cursor_; }
  bool mouseIsConnected() const { return !devices_.empty(); }

  // Called for every mouse event after it was dispatched.
  void updateWithEvent(const PointerEvent& event);
  // Checks every known mouse again at its last position (after a frame).
  void updateAllDevices();

 private:
  struct Entered {
    MouseTrackerAnnotation* annotation;
    std::weak_ptr<void> token;  // of the render object that is the annotation
  };
  struct DeviceState {
    PointerEvent lastEvent;
    std::vector<Entered> regions;  // innermost first
  };
  void updateDevice(DeviceState& state, std::vector<Entered> next, const PointerEvent& event);
  std::vector<Entered> regionsAt(Offset position);
  void showCursor(MouseCursor cursor);

  HitTester hitTester_;
  MouseCursorSink sink_;
  MouseCursor cursor_ = MouseCursor::basic;
  std::map<int, DeviceState> devices_;
};

}  // namespace ui
