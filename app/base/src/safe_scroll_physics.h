#pragma once

#include <memory>

#include "ui/widgets/scroll_physics.h"

namespace folivra {

// The application's scroll rules: the parent's, except that a position
// without an offset or extents yet (content not laid out) neither takes
// the user's drags nor flings.
class SafeScrollPhysics : public ui::ScrollPhysics {
 public:
  // Over the platform's default physics when no parent is given.
  explicit SafeScrollPhysics(ui::ScrollPhysicsRef parent = nullptr);

  // A new instance with `ancestor` as its parent.
  std::shared_ptr<const SafeScrollPhysics> applyTo(ui::ScrollPhysicsRef ancestor) const;
  const ui::ScrollPhysicsRef& parent() const { return parent_; }

  bool shouldAcceptUserOffset(const ui::ScrollMetrics& metrics) const override;
  double applyPhysicsToUserOffset(const ui::ScrollMetrics& metrics, double offset) const override;
  double applyBoundaryConditions(const ui::ScrollMetrics& metrics, double value) const override;
  std::unique_ptr<ui::ScrollSimulation> createBallisticSimulation(const ui::ScrollMetrics& metrics,
                                                                  double velocity) const override;
  double minFlingVelocity() const override { return parent_->minFlingVelocity(); }
  double maxFlingVelocity() const override { return parent_->maxFlingVelocity(); }

 private:
  ui::ScrollPhysicsRef parent_;
};

// The application-wide scroll behaviour: the platform's default, with
// SafeScrollPhysics over the default physics.
class SafeScrollBehavior {
 public:
  ui::ScrollPhysicsRef physics() const;
};

}  // namespace folivra
