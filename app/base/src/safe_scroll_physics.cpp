/*
 * Wraps another scroll physics and forwards to it, but refuses drags and flings while the metrics
 * lack an offset or content dimensions. The check guards accepting an offset and starting a
 * simulation; the two methods that adjust an offset or value forward without it.
 */
#include "base/src/safe_scroll_physics.h"

#include <cmath>

namespace folivra {

namespace {

// Whether the position knows where it is and how far it may go.
bool isLaidOut(const ui::ScrollMetrics& metrics) {
  // NaN compares unequal even to itself, so an unset offset has to be found with isnan.
  return !std::isnan(metrics.pixels) && metrics.hasContentDimensions();
}

}  // namespace

// The fallback keeps parent_ from being null, which the forwarding methods rely on.
SafeScrollPhysics::SafeScrollPhysics(ui::ScrollPhysicsRef parent)
    : parent_(parent ? std::move(parent) : std::make_shared<const ui::ClampingScrollPhysics>()) {}

std::shared_ptr<const SafeScrollPhysics> SafeScrollPhysics::applyTo(ui::ScrollPhysicsRef ancestor) const {
  // `ancestor` replaces the current parent and is not chained to it.
  return std::make_shared<const SafeScrollPhysics>(std::move(ancestor));
}

bool SafeScrollPhysics::shouldAcceptUserOffset(const ui::ScrollMetrics& metrics) const {
  return isLaidOut(metrics) && parent_->shouldAcceptUserOffset(metrics);
}

double SafeScrollPhysics::applyPhysicsToUserOffset(const ui::ScrollMetrics& metrics, double offset) const {
  return parent_->applyPhysicsToUserOffset(metrics, offset);
}

double SafeScrollPhysics::applyBoundaryConditions(const ui::ScrollMetrics& metrics, double value) const {
  return parent_->applyBoundaryConditions(metrics, value);
}

std::unique_ptr<ui::ScrollSimulation> SafeScrollPhysics::createBallisticSimulation(const ui::ScrollMetrics& metrics,
                                                                                   double velocity) const {
  // Tested first, so that the parent never computes a fling from a NaN offset.
  if (!isLaidOut(metrics)) return nullptr;
  return parent_->createBallisticSimulation(metrics, velocity);
}

ui::ScrollPhysicsRef SafeScrollBehavior::physics() const {
  return std::make_shared<const SafeScrollPhysics>(std::make_shared<const ui::ClampingScrollPhysics>());
}

}  // namespace folivra
