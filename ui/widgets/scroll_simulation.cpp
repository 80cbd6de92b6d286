/*
 * Gives the offset and speed of a scroll motion as pure functions of the time since its start, so
 * a caller may sample any moment in any order. One motion decays by friction, the other follows a
 * curve between two offsets.
 */
#include "ui/widgets/scroll_simulation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The friction's decay rate per second, and the speed (pixels per second)
// under which a fling is over.
constexpr double kDecay = 4;
constexpr double kStopVelocity = 10;
}  // namespace

ClampingFlingSimulation::ClampingFlingSimulation(double position, double velocity)
    : position_(position), velocity_(velocity) {
  double speed = std::abs(velocity);
  // Solves speed * exp(-kDecay * t) = kStopVelocity for t: 1000 pixels per second runs ln(100) /
  // 4, about 1.15 seconds. Slower starts get 0, which keeps the clamp range in x() valid.
  duration_ = speed > kStopVelocity ? std::log(speed / kStopVelocity) / kDecay : 0;
}

double ClampingFlingSimulation::x(double time) const {
  time = std::clamp(time, 0.0, duration_);
  // The integral of the decaying velocity; that same fling covers 250 * 0.99 = 247.5 pixels.
  return position_ + velocity_ / kDecay * (1 - std::exp(-kDecay * time));
}

double ClampingFlingSimulation::dx(double time) const {
  return time >= duration_ ? 0 : velocity_ * std::exp(-kDecay * std::max(0.0, time));
}

ScrollEaseSimulation::ScrollEaseSimulation(double from, double to, double seconds, Curve curve)
    : from_(from), to_(to), seconds_(std::max(0.0, seconds)), curve_(std::move(curve)) {}

double ScrollEaseSimulation::progress(double time) const {
  // Zero seconds counts as finished, which also avoids dividing by zero.
  double t = seconds_ > 0 ? std::clamp(time / seconds_, 0.0, 1.0) : 1.0;
  return curve_.transform(t);
}

double ScrollEaseSimulation::x(double time) const { return from_ + (to_ - from_) * progress(time); }

double ScrollEaseSimulation::dx(double time) const {
  if (isDone(time)) return 0;
  constexpr double h = 1e-3;
  return (x(time + h) - x(time)) / h;
}

}  // namespace ui
