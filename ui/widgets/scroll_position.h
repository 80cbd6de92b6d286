#pragma once

#include <memory>

#include "ui/animation/ticker.h"
#include "ui/foundation/future.h"
#include "ui/rendering/scheduler.h"
#include "ui/rendering/viewport_offset.h"
#include "ui/widgets/scroll_notification.h"
#include "ui/widgets/scroll_physics.h"

namespace ui {

class ScrollController;

// What a scroll position needs of the scrollable that shows it.
class ScrollContext {
 public:
  virtual ~ScrollContext() = default;
  virtual void dispatchScrollNotification(const ScrollNotification& notification) = 0;
  // The clock that drives animations and flings; null when there is none.
  virtual FrameScheduler* frameScheduler() = 0;
};

// The scroll offset of one scrollable with its extents and viewport size,
// and whatever moves it: the program (jump, animation), the user (drag,
// wheel, touch pad) or a fling running out. Listeners hear of every move;
// scroll reports go up the tree from the scrollable.
class ScrollPosition : public ViewportOffset {
 public:
  ScrollPosition(ScrollPhysicsRef physics, ScrollContext* context, double initialPixels,
                 Axis axis = Axis::vertical);
  ~ScrollPosition() override;

  double pixels() const override { return metrics_.pixels; }
  double minScrollExtent() const { return metrics_.minScrollExtent; }
  double maxScrollExtent() const { return metrics_.maxScrollExtent; }
  double viewportDimension() const { return metrics_.viewportDimension; }
  const ScrollMetrics& metrics() const { return metrics_; }
  Axis axis() const { return metrics_.axis; }
  void setAxis(Axis axis) { metrics_.axis = axis; }
  const ScrollPhysics& physics() const { return *physics_; }
  void setPhysics(ScrollPhysicsRef physics);
  // The scrollable stops being the context when it goes away; any motion
  // stops silently then.
  void setContext(ScrollContext* context);
  // A scroll runs: between its start and end reports.
  bool isScrolling() const { return scrolling_; }
  // The controller it is attached to, if that still exists.
  ScrollController* controller() const { return controller_; }

  // Moves to `value` at once, with a start, an update and an end report.
  void jumpTo(double value);
  // Moves to `value` (kept within the extents) over `duration`; the future
  // completes when the motion ends, also when something else interrupts it.
  Future<void> animateTo(double value, Duration duration, Curve curve = Curves::linear);
  // Moves to `value` as far as the physics allows and reports the move;
  // returns the refused part (the overscroll).
  double setPixels(double value);
  // Sets the offset without reports and without listeners, for an owner that
  // mirrors an offset kept elsewhere (its own listeners would echo it back).
  void correctPixels(double value);
  void correctBy(double correction) override;

  // User input, applied only when the physics accepts user offsets.
  // A wheel or touch-pad step: moves by `delta` within the extents.
  void pointerScroll(double delta);
  // A drag: begin, moves by `delta` (positive toward the end), end with the
  // velocity that a fling continues with.
  void beginDrag();
  void updateDrag(double delta);
  void endDrag(double velocity);
  // Lets the physics move the position from here, then rests.
  void goBallistic(double velocity);
  // Stops any motion and ends the scroll.
  void goIdle();

  // Metrics, from the viewport's layout or set by hand by an owner that
  // knows them better (NaN for unknown).
  bool applyViewportDimension(double viewportDimension) override;
  bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) override;

 protected:
  // The viewport's size changed from `oldDimension` (NaN at the first
  // layout); a subclass may move to keep what it shows (a page view keeps
  // its page). Returns the pixels to use.
  virtual double pixelsForNewViewportDimension(double oldDimension) {
    (void)oldDimension;
    return pixels();
  }

 private:
  // Starts a scroll (its start report) unless one runs; stops any motion.
  void beginActivity();
  // Stops any motion and ends a running scroll; `moveInside` first brings a
  // position left past an end back within the extents.
  void endScroll(bool moveInside);
  void runSimulation(std::unique_ptr<ScrollSimulation> simulation);
  void tick(Duration elapsed);
  void stopMotion();
  void dispatch(const ScrollNotification& notification);

  friend class ScrollController;
  ScrollPhysicsRef physics_;
  ScrollContext* context_;
  ScrollController* controller_ = nullptr;
  ScrollMetrics metrics_;
  bool scrolling_ = false;
  bool dragging_ = false;
  std::unique_ptr<ScrollSimulation> simulation_;
  std::unique_ptr<Ticker> ticker_;
  std::unique_ptr<Completer<void>> animation_;
};

}  // namespace ui
