#pragma once

#include <functional>
#include <memory>

namespace ui {

// Maps the progress of an animation (0 to 1) to the fraction of the change
// shown. Curves are small values: copies share their function. Progress
// outside 0..1 (or NaN) is clamped, and the ends always map to themselves,
// so that an animation starts and ends exactly at its bounds.
class Curve {
 public:
  Curve() = default;  // linear
  explicit Curve(std::function<double(double)> function);

  double transform(double t) const;
  // The same curve run backwards: 1 - transform(1 - t).
  Curve flipped() const;

 private:
  std::shared_ptr<const std::function<double(double)>> function_;
};

// A cubic Bézier from (0, 0) to (1, 1) with control points (a, b) and (c, d).
class Cubic : public Curve {
 public:
  Cubic(double a, double b, double c, double d);
};

// Zero until `begin`, then `curve` stretched over begin..end, then one.
class Interval : public Curve {
 public:
  Interval(double begin, double end, Curve curve = {});
};

// Zero until `threshold`, then one.
class Threshold : public Curve {
 public:
  explicit Threshold(double threshold);
};

namespace Curves {
inline const Curve linear;
// Fast at first, slowing to a stop: 1 - (1 - t)².
extern const Curve decelerate;
extern const Cubic ease;
extern const Cubic easeIn;
extern const Cubic easeOut;
extern const Cubic easeInOut;
extern const Cubic easeInCubic;
extern const Cubic easeOutCubic;
extern const Cubic easeInOutCubic;
extern const Cubic fastOutSlowIn;
}  // namespace Curves

}  // namespace ui
