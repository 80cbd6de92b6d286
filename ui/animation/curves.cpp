#include "ui/animation/curves.h"

#include <algorithm>
#include <cmath>

namespace ui {

Curve::Curve(std::function<double(double)> function)
    : function_(function ? std::make_shared<const std::function<double(double)>>(std::move(function)) : nullptr) {}

double Curve::transform(double t) const {
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  return function_ ? (*function_)(t) : t;
}

Curve Curve::flipped() const {
  Curve inner = *this;
  return Curve([inner](double t) { return 1 - inner.transform(1 - t); });
}

namespace {

// x and y of the Bézier at parameter m, for control values p1 and p2.
double bezier(double p1, double p2, double m) { return 3 * p1 * (1 - m) * (1 - m) * m + 3 * p2 * (1 - m) * m * m + m * m * m; }

}  // namespace

Cubic::Cubic(double a, double b, double c, double d)
    : Curve([a, b, c, d](double t) {
        // Find the parameter whose x is t by bisection (x grows with m), then
        // read y there.
        double low = 0, high = 1;
        for (int i = 0; i < 64; ++i) {
          double mid = (low + high) / 2;
          double x = bezier(a, c, mid);
          if (std::abs(t - x) < 1e-7) return bezier(b, d, mid);
          (x < t ? low : high) = mid;
        }
        return bezier(b, d, (low + high) / 2);
      }) {}

Interval::Interval(double begin, double end, Curve curve)
    : Curve([begin, end, curve](double t) {
        if (end <= begin) return t < begin ? 0.0 : 1.0;
        return curve.transform((t - begin) / (end - begin));
      }) {}

Threshold::Threshold(double threshold) : Curve([threshold](double t) { return t < threshold ? 0.0 : 1.0; }) {}

namespace Curves {
const Curve decelerate([](double t) { return 1 - (1 - t) * (1 - t); });
const Cubic ease(0.25, 0.1, 0.25, 1.0);
const Cubic easeIn(0.42, 0.0, 1.0, 1.0);
const Cubic easeOut(0.0, 0.0, 0.58, 1.0);
const Cubic easeInOut(0.42, 0.0, 0.58, 1.0);
const Cubic easeInCubic(0.55, 0.055, 0.675, 0.19);
const Cubic easeOutCubic(0.215, 0.61, 0.355, 1.0);
const Cubic easeInOutCubic(0.645, 0.045, 0.355, 1.0);
const Cubic fastOutSlowIn(0.4, 0.0, 0.2, 1.0);
}  // namespace Curves

}  // namespace ui
