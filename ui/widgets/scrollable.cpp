/*
 * Wraps a viewport in a listener and a drag recognizer and turns what they report into calls on
 * one shared ScrollPosition. initState gets the position from the controller and attaches it,
 * build hands it to the viewport builder, and the handlers feed drags, wheel steps and touch-pad
 * pans into it. Drag and pan distances are negated on the way, while wheel deltas go through with
 * their sign. The position calls back through the two ScrollContext methods at the end, so it must
 * lose its context before this state goes away.
 */
#include "ui/widgets/scrollable.h"

#include <cmath>

#include "ui/gestures/binding.h"
#include "ui/rendering/viewport_reveal.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {

Scrollable::Scrollable(Args a)
    : StatefulWidget(std::move(a.key)),
      axis(a.axis),
      controller(a.controller),
      physics(std::move(a.physics)),
      viewportBuilder(std::move(a.viewportBuilder)) {}

std::unique_ptr<StateBase> Scrollable::createState() const { return std::make_unique<ScrollableState>(); }

void Scrollable::ensureVisible(BuildContext& context) {
  // The target within its viewport, then that viewport within the next one out.
  auto* box = dynamic_cast<RenderBox*>(context.findRenderObject());
  // Each pass makes the viewport it found the next box to show, so the walk ends at the first box
  // with no viewport around it.
  while (box) {
    std::optional<ViewportReveal> reveal = findViewportReveal(*box);
    if (!reveal) return;
    auto* position = dynamic_cast<ScrollPosition*>(reveal->offset.get());
    // An offset that is not a ScrollPosition, or whose physics refuse the user, is left as it is,
    // but the walk still goes on outwards.
    if (position && position->physics().shouldAcceptUserOffset(position->metrics())) {
      double pixels = position->pixels();
      double target = position->metrics().clampToExtents(reveal->nearestOffsetShowing(pixels));
      if (target != pixels) position->jumpTo(target);
    }
    box = reveal->viewport;
  }
}

void ScrollableState::initState() {
  if (!widget().controller) ownController_ = std::make_unique<ScrollController>();
  attachPosition();
}

void ScrollableState::attachPosition() {
  // The state passes itself as the scroll context, which detachPosition has to clear again.
  position_ = controller().createScrollPosition(widget().physics, this, widget().axis);
  controller().attach(*position_);
}

void ScrollableState::detachPosition() {
  // Asks the position for its controller instead of calling controller(): during didUpdateWidget
  // the widget already names the new one, while the position still belongs to the old.
  if (ScrollController* controller = position_->controller()) controller->detach(*position_);
  // The viewport and registered wheel handlers share the position, so it can outlive this state
  // and must not keep pointing at it.
  position_->setContext(nullptr);
}

void ScrollableState::didUpdateWidget(const Scrollable& oldWidget) {
  if (widget().controller != oldWidget.controller) {
    // A new controller starts a new position, at its own initial offset.
    detachPosition();
    // This may destroy the old own controller, so the position has to be detached from it first.
    ownController_ = widget().controller ? nullptr : std::make_unique<ScrollController>();
    attachPosition();
    return;
  }
  if (widget().physics != oldWidget.physics) {
    position_->setPhysics(widget().physics ? widget().physics : std::make_shared<ClampingScrollPhysics>());
  }
  position_->setAxis(widget().axis);
}

void ScrollableState::dispose() { detachPosition(); }

WidgetRef ScrollableState::build(BuildContext& context) {
  WidgetRef viewport = widget().viewportBuilder ? widget().viewportBuilder(context, position_) : nullptr;
  std::vector<std::shared_ptr<const GestureRecognizerFactory>> gestures;
  if (position_->physics().shouldAcceptUserOffset(position_->metrics())) {
    auto configure = [this](DragGestureRecognizer& r) {
      r.supportedDevices = {PointerDeviceKind::touch, PointerDeviceKind::stylus};
      r.onStart = [this](const DragStartDetails&) { position_->beginDrag(); };
      r.onUpdate = [this](const DragUpdateDetails& d) { handleDragUpdate(d); };
      r.onEnd = [this](const DragEndDetails& d) { handleDragEnd(d); };
      // A cancelled drag still has to be closed on the position; the velocity of 0 hands over no
      // speed.
      r.onCancel = [this] { position_->endDrag(0); };
    };
    if (widget().axis == Axis::vertical)
      gestures.push_back(gestureFactory<VerticalDragGestureRecognizer>(configure));
    else
      gestures.push_back(gestureFactory<HorizontalDragGestureRecognizer>(configure));
  }
  return Listener({
      .onPointerSignal = [this](const PointerEvent& e) { handleSignal(e); },
      .onPointerPanZoomStart = [this](const PointerEvent& e) { handlePanZoomStart(e); },
      .onPointerPanZoomUpdate = [this](const PointerEvent& e) { handlePanZoomUpdate(e); },
      .onPointerPanZoomEnd = [this](const PointerEvent& e) { handlePanZoomEnd(e); },
      .behavior = HitTestBehavior::opaque,
      .child = RawGestureDetector({.gestures = std::move(gestures),
                                   .behavior = HitTestBehavior::opaque,
                                   .child = std::move(viewport)}),
  });
}

// A finger moving down by 12 gives a delta of 12 and so updateDrag(-12). The full delta is used
// only when the recognizer reports no primary one.
void ScrollableState::handleDragUpdate(const DragUpdateDetails& details) {
  // Content follows the finger: moving it down scrolls toward the start.
  position_->updateDrag(-details.primaryDelta.value_or(alongAxis(details.delta)));
}

void ScrollableState::handleDragEnd(const DragEndDetails& details) {
  position_->endDrag(-details.primaryVelocity.value_or(alongAxis(details.velocity)));
}

// At pixels 100 with a maximum of 100, a step of 40 clamps back to 100, so nothing is registered
// and an outer scrollable can take the event.
void ScrollableState::handleSignal(const PointerEvent& event) {
  double delta = alongAxis(event.scrollDelta);
  const ScrollMetrics& m = position_->metrics();
  if (delta == 0 || !position_->physics().shouldAcceptUserOffset(m)) return;
  // At its end this scrollable leaves the step to one around it.
  if (m.clampToExtents(m.pixels + delta) == m.pixels) return;
  GestureBinding* binding = GestureBinding::instance();
  if (!binding) return;
  // The handler holds the position and not this state, so it stays usable if the state is gone
  // when the event is resolved.
  binding->pointerSignalResolver().registerHandler(
      event, [position = position_, delta](const PointerEvent&) { position->pointerScroll(delta); });
}

void ScrollableState::handlePanZoomStart(const PointerEvent& event) {
  panZoomTravel_ = 0;
  panZoomDragging_ = false;
  panZoomVelocity_ = {};
  panZoomVelocity_.addPosition(event.timeStamp, event.pan);
}

void ScrollableState::handlePanZoomUpdate(const PointerEvent& event) {
  panZoomVelocity_.addPosition(event.timeStamp, event.pan);
  double delta = alongAxis(event.panDelta);
  if (panZoomDragging_) {
    position_->updateDrag(-delta);
    return;
  }
  panZoomTravel_ += delta;
  // Travel is signed, so 10 forth and 10 back leave 0, and a total of exactly kTouchSlop is not
  // yet a drag.
  if (std::abs(panZoomTravel_) <= kTouchSlop) return;
  if (!position_->physics().shouldAcceptUserOffset(position_->metrics())) return;
  panZoomDragging_ = true;
  position_->beginDrag();
  // The first update carries all the travel held back so far, so the content does not trail the
  // fingers by the slop.
  position_->updateDrag(-panZoomTravel_);
}

void ScrollableState::handlePanZoomEnd(const PointerEvent& event) {
  // A pan that never became a drag made no beginDrag call, so there is nothing to end.
  if (!panZoomDragging_) return;
  panZoomDragging_ = false;
  position_->endDrag(-alongAxis(panZoomVelocity_.velocity(event.timeStamp)));
}

void ScrollableState::dispatchScrollNotification(const ScrollNotification& notification) {
  // The notification climbs from this element's context, so one reported while unmounted is
  // dropped.
  if (mounted()) context().dispatchNotification(notification);
}

FrameScheduler* ScrollableState::frameScheduler() {
  WidgetsBinding* binding = WidgetsBinding::instance();
  return binding ? &binding->scheduler() : nullptr;
}

}  // namespace ui
