#include "ui/widgets/scroll_position.h"

#include <chrono>
#include <cmath>

namespace ui {

namespace {
// Extents compare equal when both are unknown.
bool sameExtent(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
}  // namespace

ScrollPosition::ScrollPosition(ScrollPhysicsRef physics, ScrollContext* context, double initialPixels,
                               Axis axis)
    : physics_(physics ? std::move(physics) : std::make_shared<ClampingScrollPhysics>()), context_(context) {
  metrics_.pixels = std::isfinite(initialPixels) ? initialPixels : 0;
  metrics_.axis = axis;
}

ScrollPosition::~ScrollPosition() { stopMotion(); }

void ScrollPosition::setPhysics(ScrollPhysicsRef physics) {
  if (physics) physics_ = std::move(physics);
}

void ScrollPosition::setContext(ScrollContext* context) {
  if (!context) {
    stopMotion();
    ticker_.reset();  // it ticks on the old context's clock
    scrolling_ = dragging_ = false;
  }
  context_ = context;
}

void ScrollPosition::dispatch(const ScrollNotification& notification) {
  if (context_) context_->dispatchScrollNotification(notification);
}

void ScrollPosition::beginActivity() {
  stopMotion();
  if (scrolling_) return;
  scrolling_ = true;
  dispatch(ScrollStartNotification(metrics_));
}

void ScrollPosition::goIdle() { endScroll(true); }

void ScrollPosition::endScroll(bool moveInside) {
  stopMotion();
  dragging_ = false;
  if (!scrolling_) return;
  // Extents that shrank while the scroll held the position can leave it
  // past an end; no layout may come to bring it back, so it moves now.
  if (moveInside) {
    double inside = metrics_.clampToExtents(metrics_.pixels);
    if (inside != metrics_.pixels) {
      double old = metrics_.pixels;
      metrics_.pixels = inside;
      dispatch(ScrollUpdateNotification(metrics_, inside - old));
      notifyListeners();
      // Whoever heard of the move may have ended this scroll or started a
      // new motion on it (a jump, an animation): that one reports its end.
      if (!scrolling_ || simulation_ || dragging_) return;
    }
  }
  scrolling_ = false;
  dispatch(ScrollEndNotification(metrics_));
}

void ScrollPosition::stopMotion() {
  if (ticker_) ticker_->stop();
  simulation_.reset();
  if (auto animation = std::move(animation_)) animation->complete();
}

double ScrollPosition::setPixels(double value) {
  if (std::isnan(value) || value == metrics_.pixels) return 0;
  double overscroll = physics_->applyBoundaryConditions(metrics_, value);
  if (!std::isfinite(overscroll)) overscroll = 0;
  double old = metrics_.pixels;
  metrics_.pixels = value - overscroll;
  if (metrics_.pixels != old) {
    notifyListeners();
    dispatch(ScrollUpdateNotification(metrics_, metrics_.pixels - old));
  }
  if (overscroll != 0) dispatch(OverscrollNotification(metrics_, overscroll));
  return overscroll;
}

void ScrollPosition::correctPixels(double value) {
  if (std::isfinite(value)) metrics_.pixels = value;
}

void ScrollPosition::correctBy(double correction) {
  if (std::isfinite(correction)) metrics_.pixels += correction;
}

void ScrollPosition::jumpTo(double value) {
  if (std::isnan(value)) return;
  goIdle();
  if (value == metrics_.pixels) return;
  beginActivity();
  // A jump is the program's: it may leave the extents; the next layout
  // brings it back in.
  double old = metrics_.pixels;
  metrics_.pixels = value;
  notifyListeners();
  dispatch(ScrollUpdateNotification(metrics_, value - old));
  endScroll(false);
}

Future<void> ScrollPosition::animateTo(double value, Duration duration, Curve curve) {
  value = metrics_.clampToExtents(value);
  FrameScheduler* scheduler = context_ ? context_->frameScheduler() : nullptr;
  if (std::isnan(value) || value == metrics_.pixels || duration <= Duration::zero() || !scheduler) {
    jumpTo(value);
    return Future<void>::fromValue();
  }
  beginActivity();
  double seconds = std::chrono::duration<double>(duration).count();
  runSimulation(std::make_unique<ScrollEaseSimulation>(metrics_.pixels, value, seconds, std::move(curve)));
  animation_ = std::make_unique<Completer<void>>();
  return animation_->future();
}

void ScrollPosition::pointerScroll(double delta) {
  if (delta == 0 || !std::isfinite(delta) || !physics_->shouldAcceptUserOffset(metrics_)) return;
  double target = metrics_.clampToExtents(metrics_.pixels + delta);
  if (target == metrics_.pixels) return;
  beginActivity();
  setPixels(target);
  goIdle();
}

void ScrollPosition::beginDrag() {
  if (!physics_->shouldAcceptUserOffset(metrics_)) return;
  beginActivity();
  dragging_ = true;
}

void ScrollPosition::updateDrag(double delta) {
  if (!dragging_ || !std::isfinite(delta) || delta == 0) return;
  setPixels(metrics_.pixels + physics_->applyPhysicsToUserOffset(metrics_, delta));
}

void ScrollPosition::endDrag(double velocity) {
  if (!dragging_) return;
  dragging_ = false;
  goBallistic(velocity);
}

void ScrollPosition::goBallistic(double velocity) {
  auto simulation = physics_->createBallisticSimulation(metrics_, velocity);
  if (!simulation || !context_ || !context_->frameScheduler()) {
    goIdle();
    return;
  }
  beginActivity();
  runSimulation(std::move(simulation));
}

void ScrollPosition::runSimulation(std::unique_ptr<ScrollSimulation> simulation) {
  simulation_ = std::move(simulation);
  if (!ticker_)
    ticker_ =
        std::make_unique<Ticker>(*context_->frameScheduler(), [this](Duration elapsed) { tick(elapsed); });
  ticker_->start();
}

void ScrollPosition::tick(Duration elapsed) {
  if (!simulation_) return;
  double t = std::chrono::duration<double>(elapsed).count();
  double overscroll = setPixels(simulation_->x(t));
  // A motion that meets an end stops there.
  if (simulation_ && (overscroll != 0 || simulation_->isDone(t))) goIdle();
}

bool ScrollPosition::applyViewportDimension(double viewportDimension) {
  if (metrics_.viewportDimension == viewportDimension) return true;
  double old = metrics_.viewportDimension;
  metrics_.viewportDimension = viewportDimension;
  double kept = pixelsForNewViewportDimension(old);
  if (kept == metrics_.pixels || std::isnan(kept)) return true;
  metrics_.pixels = kept;
  return false;
}

bool ScrollPosition::applyContentDimensions(double minScrollExtent, double maxScrollExtent) {
  bool changed = !sameExtent(metrics_.minScrollExtent, minScrollExtent) ||
                 !sameExtent(metrics_.maxScrollExtent, maxScrollExtent);
  metrics_.minScrollExtent = minScrollExtent;
  metrics_.maxScrollExtent = maxScrollExtent;
  // A position left outside new extents moves inside, unless the user holds
  // it there by dragging, or a motion already runs under these extents (a
  // settling fling brings it back itself); the viewport then lays out again.
  if (dragging_ || (scrolling_ && !changed)) return true;
  double clamped = metrics_.clampToExtents(metrics_.pixels);
  if (clamped == metrics_.pixels) return true;
  metrics_.pixels = clamped;
  return false;
}

}  // namespace ui
