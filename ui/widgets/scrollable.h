#pragma once

#include <functional>
#include <memory>

#include "ui/gestures/drag_details.h"
#include "ui/gestures/events.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/scroll_controller.h"

namespace ui {

using ViewportBuilder = std::function<WidgetRef(BuildContext&, const std::shared_ptr<ScrollPosition>&)>;

// Keeps a scroll position for the viewport it builds, attached to the
// controller (its own when none is given), sends the position's reports up
// the tree, and turns the user's input into moves under the physics: touch
// and stylus drags (mouse drags select and reorder on the desktop, they do
// not scroll), wheel steps (only the innermost scrollable that can still
// move takes one), and touch-pad pans that travel far enough along the axis
// (a pinch that barely pans stays a pinch).
//
// The viewport usually is a list or grid that sets the position's extents as
// it lays out; a viewport that does not may have its owner set them by hand.
class Scrollable : public StatefulWidget {
 public:
  struct Args {
    Key key;
    Axis axis = Axis::vertical;
    ScrollController* controller = nullptr;
    // Null means clamping physics.
    ScrollPhysicsRef physics;
    ViewportBuilder viewportBuilder;
  };
  explicit Scrollable(Args args);
  std::unique_ptr<StateBase> createState() const override;

  // Scrolls every scrollable around `context` (innermost first) as little
  // as it takes to show the context's box whole, at once. Scrollables the
  // user may not scroll are left alone: their owner decides what they show.
  static void ensureVisible(BuildContext& context);

  Axis axis;
  ScrollController* controller;
  ScrollPhysicsRef physics;
  ViewportBuilder viewportBuilder;
};

class ScrollableState : public State<Scrollable>, public ScrollContext {
 public:
  ScrollPosition& position() const { return *position_; }
  ScrollController& controller() const {
    return widget().controller ? *widget().controller : *ownController_;
  }

  void initState() override;
  void didUpdateWidget(const Scrollable& oldWidget) override;
  void dispose() override;
  WidgetRef build(BuildContext& context) override;

  void dispatchScrollNotification(const ScrollNotification& notification) override;
  FrameScheduler* frameScheduler() override;

 private:
  void attachPosition();
  void detachPosition();
  double alongAxis(Offset offset) const { return widget().axis == Axis::vertical ? offset.dy : offset.dx; }
  void handleSignal(const PointerEvent& event);
  void handlePanZoomStart(const PointerEvent& event);
  void handlePanZoomUpdate(const PointerEvent& event);
  void handlePanZoomEnd(const PointerEvent& event);
  void handleDragUpdate(const DragUpdateDetails& details);
  void handleDragEnd(const DragEndDetails& details);

  // A touch-pad pan: how far it went along the axis before it became a drag.
  double panZoomTravel_ = 0;
  bool panZoomDragging_ = false;
  VelocityTracker panZoomVelocity_;

  std::unique_ptr<ScrollController> ownController_;
  std::shared_ptr<ScrollPosition> position_;
};

}  // namespace ui
