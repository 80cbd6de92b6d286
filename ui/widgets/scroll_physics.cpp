/*
 * Computes where a scroll position may go and how it moves once released. ScrollMetrics supplies
 * the clamping and the extents around the viewport; ScrollPhysics uses them to find the refused
 * part of a move and to pick the simulation that follows a release.
 */
#include "ui/widgets/scroll_physics.h"

#include <algorithm>

namespace ui {

namespace {
double known(double value) { return std::isfinite(value) ? value : 0; }
// How long an out-of-range position takes to come back inside, in seconds.
constexpr double kSettleSeconds = 0.2;
}  // namespace

double ScrollMetrics::clampToExtents(double value) const {
  if (!std::isnan(minScrollExtent)) value = std::max(value, minScrollExtent);
  // The maximum is applied last, so it wins should the two extents ever cross.
  if (!std::isnan(maxScrollExtent)) value = std::min(value, maxScrollExtent);
  return value;
}

double ScrollMetrics::extentBefore() const { return std::max(0.0, known(pixels - minScrollExtent)); }
double ScrollMetrics::extentInside() const { return std::max(0.0, known(viewportDimension)); }
double ScrollMetrics::extentAfter() const { return std::max(0.0, known(maxScrollExtent - pixels)); }

bool ScrollPhysics::shouldAcceptUserOffset(const ScrollMetrics&) const { return true; }

double ScrollPhysics::applyPhysicsToUserOffset(const ScrollMetrics&, double offset) const { return offset; }

double ScrollPhysics::applyBoundaryConditions(const ScrollMetrics& m, double value) const {
  // Comparisons with an unknown (NaN) extent are false: no end, no refusal.
  if (value < m.pixels && m.pixels <= m.minScrollExtent) return value - m.pixels;
  // Already at or past this end and heading further out, so the whole move is refused.
  if (m.maxScrollExtent <= m.pixels && m.pixels < value) return value - m.pixels;
  // The move crosses the end, so only the excess is refused: from 30 to -20 with a minimum of 0
  // returns -20, and subtracting that from the target lands on 0.
  if (value < m.minScrollExtent && m.minScrollExtent < m.pixels) return value - m.minScrollExtent;
  if (m.pixels < m.maxScrollExtent && m.maxScrollExtent < value) return value - m.maxScrollExtent;
  return 0;
}

std::unique_ptr<ScrollSimulation> ScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                                           double velocity) const {
  // Tested before the velocity, so that even a release at rest eases back to the nearest extent.
  if (m.outOfRange()) {
    return std::make_unique<ScrollEaseSimulation>(m.pixels, m.clampToExtents(m.pixels), kSettleSeconds,
                                                  Curves::easeOutCubic);
  }
  if (!std::isfinite(velocity) || std::abs(velocity) < minFlingVelocity()) return nullptr;
  // A fling into the end it already touches has nowhere to go.
  if ((velocity > 0 && m.pixels >= m.maxScrollExtent) || (velocity < 0 && m.pixels <= m.minScrollExtent)) {
    return nullptr;
  }
  double v = std::clamp(velocity, -maxFlingVelocity(), maxFlingVelocity());
  return std::make_unique<ClampingFlingSimulation>(m.pixels, v);
}

}  // namespace ui
