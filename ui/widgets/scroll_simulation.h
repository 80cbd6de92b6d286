#pragma once

#include "ui/animation/curves.h"

namespace ui {

// A motion of the scroll offset over time, in seconds since it started.
class ScrollSimulation {
 public:
  virtual ~ScrollSimulation() = default;
  virtual double x(double time) const = 0;
  virtual double dx(double time) const = 0;
  virtual bool isDone(double time) const = 0;
};

// A fling slowed down by friction: the velocity decays exponentially until
// it drops below a pixel or so per frame.
class ClampingFlingSimulation : public ScrollSimulation {
 public:
  ClampingFlingSimulation(double position, double velocity);
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override { return time >= duration_; }

 private:
  double position_;
  double velocity_;
  double duration_;
};

// From one offset to another in a fixed time along a curve.
class ScrollEaseSimulation : public ScrollSimulation {
 public:
  ScrollEaseSimulation(double from, double to, double seconds, Curve curve = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override { return time >= seconds_; }

 private:
  double progress(double time) const;
  double from_;
  double to_;
  double seconds_;
  Curve curve_;
};

}  // namespace ui
