/*
 * Builds vector outlines on top of QPainterPath while the public header stays free of Qt. Each
 * Path owns one Impl on the heap, and its methods forward to the Qt path inside after converting
 * the geometry types, so impl_ must never be null. Rounded rectangles are traced corner by corner,
 * and dashes are cut from a flattened copy of the source outline.
 */
#include "ui/painting/path.h"

#include <QtGui/QPolygonF>

#include "ui/painting/qt_types.h"

namespace ui {

QPainterPath rrectPath(const RRect& rrect) {
  const Rect& r = rrect.rect;
  const BorderRadius& b = rrect.radius;
  QPainterPath p;
  if (b.isZero()) {
    p.addRect(toQRect(r));
    return p;
  }
  // Each corner radius is limited to half the side it sits on.
  auto clampR = [&](Radius rad) {
    // Horizontal and vertical radii are limited separately: in a 100 × 40 rect a radius of 30
    // becomes 30 × 20.
    return Radius{std::clamp(rad.x, 0.0, r.width() / 2), std::clamp(rad.y, 0.0, r.height() / 2)};
  };
  Radius tl = clampR(b.topLeft), tr = clampR(b.topRight), bl = clampR(b.bottomLeft), br = clampR(b.bottomRight);
  p.moveTo(r.left + tl.x, r.top);
  p.lineTo(r.right - tr.x, r.top);
  // Qt measures arc angles counter-clockwise from three o'clock, so a sweep of -90 turns
  // clockwise. The arc starts where the line before it ended, here at twelve o'clock.
  p.arcTo(QRectF(r.right - 2 * tr.x, r.top, 2 * tr.x, 2 * tr.y), 90, -90);
  p.lineTo(r.right, r.bottom - br.y);
  p.arcTo(QRectF(r.right - 2 * br.x, r.bottom - 2 * br.y, 2 * br.x, 2 * br.y), 0, -90);
  p.lineTo(r.left + bl.x, r.bottom);
  p.arcTo(QRectF(r.left, r.bottom - 2 * bl.y, 2 * bl.x, 2 * bl.y), 270, -90);
  p.lineTo(r.left, r.top + tl.y);
  p.arcTo(QRectF(r.left, r.top, 2 * tl.x, 2 * tl.y), 180, -90);
  p.closeSubpath();
  return p;
}

Path::Path() : impl_(std::make_unique<Impl>()) {}
Path::~Path() = default;
Path::Path(const Path& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Path& Path::operator=(const Path& other) {
  *impl_ = *other.impl_;
  return *this;
}
// The moved-from path receives the fresh Impl, so it is empty but still usable.
Path::Path(Path&& other) noexcept : impl_(std::make_unique<Impl>()) { std::swap(impl_, other.impl_); }
Path& Path::operator=(Path&& other) noexcept {
  std::swap(impl_, other.impl_);
  return *this;
}

void Path::setFillType(PathFillType type) {
  impl_->path.setFillRule(type == PathFillType::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}
// Qt's default rule is odd-even, so a new Path reports evenOdd until setFillType() changes it.
PathFillType Path::fillType() const {
  return impl_->path.fillRule() == Qt::OddEvenFill ? PathFillType::evenOdd : PathFillType::nonZero;
}
void Path::moveTo(double x, double y) { impl_->path.moveTo(x, y); }
void Path::lineTo(double x, double y) { impl_->path.lineTo(x, y); }
void Path::quadraticBezierTo(double x1, double y1, double x2, double y2) { impl_->path.quadTo(x1, y1, x2, y2); }
void Path::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  impl_->path.cubicTo(x1, y1, x2, y2, x3, y3);
}
void Path::close() { impl_->path.closeSubpath(); }
void Path::addRect(const Rect& rect) { impl_->path.addRect(toQRect(rect)); }
void Path::addRRect(const RRect& rrect) { impl_->path.addPath(rrectPath(rrect)); }
void Path::addOval(const Rect& bounds) { impl_->path.addEllipse(toQRect(bounds)); }
void Path::addPath(const Path& other, Offset offset) {
  impl_->path.addPath(other.impl_->path.translated(offset.dx, offset.dy));
}
Path Path::shift(Offset offset) const {
  Path result;
  result.impl_->path = impl_->path.translated(offset.dx, offset.dy);
  return result;
}
Path Path::transform(const Matrix4& matrix) const {
  Path result;
  result.impl_->path = toQTransform(matrix).map(impl_->path);
  return result;
}
bool Path::contains(Offset point) const { return impl_->path.contains(toQPoint(point)); }
Rect Path::getBounds() const { return fromQRect(impl_->path.boundingRect()); }
bool Path::isEmpty() const { return impl_->path.isEmpty(); }

Path dashPath(const Path& source, const std::vector<double>& pattern) {
  double total = 0;
  for (double len : pattern) total += std::max(0.0, len);
  // Without a positive length the inner loop below would cycle through the pattern and never
  // advance.
  if (pattern.empty() || !(total > 0)) return source;

  Path result;
  QPainterPath& out = const_cast<QPainterPath&>(result.impl().path);
  for (const QPolygonF& contour : source.impl().path.toSubpathPolygons()) {
    size_t index = 0;
    double left = std::max(0.0, pattern[0]);  // length left in the current dash or gap
    bool drawing = true;
    bool penDown = false;
    // The pattern state outlives a segment, so a dash runs on round a corner as one joined line.
    for (int i = 1; i < contour.size(); ++i) {
      QPointF a = contour[i - 1], b = contour[i];
      double segment = QLineF(a, b).length();
      double done = 0;
      // A zero-length segment never enters the loop, which also keeps the divisions by segment
      // valid.
      while (done < segment) {
        // A step ends at the end of the dash or of the segment, whichever is nearer: {4, 2} on a
        // segment of 10 draws 0 to 4, skips 4 to 6 and draws 6 to 10.
        double step = std::min(left, segment - done);
        QPointF from = a + (b - a) * (done / segment);
        QPointF to = a + (b - a) * ((done + step) / segment);
        if (drawing) {
          if (!penDown) out.moveTo(from);
          out.lineTo(to);
          penDown = true;
        }
        done += step;
        left -= step;
        // The tolerance absorbs rounding, so no sliver of a dash is left over.
        if (left <= 1e-9) {
          index = (index + 1) % pattern.size();
          left = std::max(0.0, pattern[index]);
          drawing = index % 2 == 0;
          penDown = false;
        }
      }
    }
  }
  return result;
}

}  // namespace ui
