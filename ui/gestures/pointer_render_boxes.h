#pragma once

#include <functional>

#include "ui/gestures/events.h"
#include "ui/gestures/mouse_tracker.h"
#include "ui/rendering/render_box.h"

namespace ui {

using PointerEventListener = std::function<void(const PointerEvent& event)>;

// The raw pointer callbacks of a Listener: called for every event of a
// pointer that hit the box, outside the gesture arena.
struct PointerListeners {
  PointerEventListener onPointerDown;
  PointerEventListener onPointerMove;
  PointerEventListener onPointerUp;
  PointerEventListener onPointerCancel;
  PointerEventListener onPointerHover;
  PointerEventListener onPointerSignal;  // scroll signals
  PointerEventListener onPointerPanZoomStart;
  PointerEventListener onPointerPanZoomUpdate;
  PointerEventListener onPointerPanZoomEnd;
};

class RenderPointerListener : public RenderProxyBoxWithHitTestBehavior {
 public:
  RenderPointerListener(PointerListeners listeners, HitTestBehavior behavior)
      : RenderProxyBoxWithHitTestBehavior(behavior), listeners_(std::move(listeners)) {}
  void setListeners(PointerListeners listeners) { listeners_ = std::move(listeners); }
  void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;
  const char* debugName() const override { return "RenderPointerListener"; }

 private:
  PointerListeners listeners_;
};

struct MouseRegionCallbacks {
  PointerEventListener onEnter;
  PointerEventListener onExit;
  PointerEventListener onHover;
};

// A hover region: told when a mouse enters, moves over and leaves it, and
// offering a cursor while the mouse is over it.
class RenderMouseRegion : public RenderProxyBoxWithHitTestBehavior, public MouseTrackerAnnotation {
 public:
  RenderMouseRegion(MouseRegionCallbacks callbacks, MouseCursor cursor, HitTestBehavior behavior)
      : RenderProxyBoxWithHitTestBehavior(behavior), callbacks_(std::move(callbacks)), cursor_(cursor) {}
  void configure(MouseRegionCallbacks callbacks, MouseCursor cursor, HitTestBehavior behavior);

  void onEnter(const PointerEvent& event) override;
  void onExit(const PointerEvent& event) override;
  MouseCursor cursor() const override { return cursor_; }
  void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;
  const char* debugName() const override { return "RenderMouseRegion"; }

 private:
  PointerEvent toLocal(const PointerEvent& event) const;
  MouseRegionCallbacks callbacks_;
  MouseCursor cursor_;
};

}  // namespace ui
