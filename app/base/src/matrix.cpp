/*
 * Maps points and rectangles by a scale and a shift per axis, and derives such a mapping from a
 * pair of rectangles. The off-diagonal terms b and c take no part in the transforms.
 */
#include "base/src/matrix.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "base/src/text_util.h"

namespace folivra {
namespace {

constexpr double kMinimumExtent = 0.001;

// Extents come in as left minus right, so both are usually negative and the signs cancel: -20 /
// -10 gives 2. A source near zero would make the quotient huge or undefined.
double scaleBetween(double targetExtent, double sourceExtent) {
  return std::abs(sourceExtent) < kMinimumExtent ? 1 : targetExtent / sourceExtent;
}

// std::min and std::max drop a NaN depending on argument order; here it wins.
double minimumOf(std::initializer_list<double> values) {
  double result = std::numeric_limits<double>::infinity();
  for (double v : values) {
    if (std::isnan(v)) return v;
    if (v < result) result = v;
  }
  return result;
}

double maximumOf(std::initializer_list<double> values) {
  double result = -std::numeric_limits<double>::infinity();
  for (double v : values) {
    if (std::isnan(v)) return v;
    if (v > result) result = v;
  }
  return result;
}

}  // namespace

ui::Offset Matrix::transform(const ui::Offset& point) const { return {a * point.dx + tx, d * point.dy + ty}; }

// A negative scale swaps sides, so the edges are picked anew: with a = -1, 0..10 becomes -10..0.
ui::Rect Matrix::transformRect(const ui::Rect& rect) const {
  ui::Offset p1 = transform({rect.left, rect.top});
  ui::Offset p2 = transform({rect.left, rect.bottom});
  ui::Offset p3 = transform({rect.right, rect.top});
  ui::Offset p4 = transform({rect.right, rect.bottom});
  return {minimumOf({p1.dx, p2.dx, p3.dx, p4.dx}), minimumOf({p1.dy, p2.dy, p3.dy, p4.dy}),
          maximumOf({p1.dx, p2.dx, p3.dx, p4.dx}), maximumOf({p1.dy, p2.dy, p3.dy, p4.dy})};
}

void Matrix::matchRects(const ui::Rect& target, const ui::Rect& source) {
  a = scaleBetween(target.left - target.right, source.left - source.right);
  d = scaleBetween(target.top - target.bottom, source.top - source.bottom);
  b = 0;
  c = 0;
  // The shift needs the scale computed above: source left 10, target left 50 and a = 2 give 30,
  // and 10 * 2 + 30 is 50.
  tx = target.left - source.left * a;
  ty = target.top - source.top * d;
}

std::string toString(const Matrix& m) {
  return "[" + formatNumber(m.a) + "," + formatNumber(m.b) + "," + formatNumber(m.c) + "," + formatNumber(m.d) +
         "," + formatNumber(m.tx) + "," + formatNumber(m.ty) + "]";
}

}  // namespace folivra
