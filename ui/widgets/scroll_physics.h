#pragma once

#include <cmath>
#include <limits>
#include <memory>

#include "ui/rendering/flex.h"
#include "ui/widgets/scroll_simulation.h"

namespace ui {

// Where a scroll position stands. Extents and the viewport dimension are NaN
// while unknown (nothing laid out yet, or an owner that set them so); every
// use below treats an unknown bound as no bound.
struct ScrollMetrics {
  static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
  double minScrollExtent = kUnknown;
  double maxScrollExtent = kUnknown;
  double pixels = 0;
  double viewportDimension = kUnknown;
  Axis axis = Axis::vertical;

  bool hasContentDimensions() const { return !std::isnan(minScrollExtent) && !std::isnan(maxScrollExtent); }
  bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
  bool atEdge() const { return pixels == minScrollExtent || pixels == maxScrollExtent; }
  // `value` moved inside the known extents.
  double clampToExtents(double value) const;
  // Content before, inside and after the viewport; 0 where unknown.
  double extentBefore() const;
  double extentInside() const;
  double extentAfter() const;
};

// How a scroll position answers the user and moves on its own: whether the
// user may scroll it, what happens at its ends and after a fling. This base
// clamps at the ends and lets a fling run out by friction.
class ScrollPhysics {
 public:
  virtual ~ScrollPhysics() = default;
  // Whether drags, wheels and touch pads may move the position.
  virtual bool shouldAcceptUserOffset(const ScrollMetrics& metrics) const;
  virtual double applyPhysicsToUserOffset(const ScrollMetrics& metrics, double offset) const;
  // The part of a move to `value` that goes past an end and is refused.
  virtual double applyBoundaryConditions(const ScrollMetrics& metrics, double value) const;
  // The motion after the user let go at `velocity` (pixels per second,
  // positive toward the end); null when the position should rest.
  virtual std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollMetrics& metrics,
                                                                      double velocity) const;
  virtual double minFlingVelocity() const { return 50; }
  virtual double maxFlingVelocity() const { return 8000; }
};

using ScrollPhysicsRef = std::shared_ptr<const ScrollPhysics>;

// The desktop default: stops hard at both ends.
class ClampingScrollPhysics : public ScrollPhysics {};

// Only the program moves the position; the user cannot.
class NeverScrollableScrollPhysics : public ScrollPhysics {
 public:
  bool shouldAcceptUserOffset(const ScrollMetrics&) const override { return false; }
  std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollMetrics&, double) const override {
    return nullptr;
  }
};

}  // namespace ui
