/*
 * Plain value types for layout and painting: points, sizes, rectangles, corner radii, insets,
 * alignments and a transformation matrix. The y axis points down, so a rectangle's bottom is its
 * top plus its height. Operations return new values and mostly do not validate, so rectangles can
 * come out inverted and callers test isEmpty() where that matters. Alignment turns spare room into
 * an offset, and Matrix4 maps offsets through its 2D part and perspective row.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ui {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Offset {
  double dx = 0;
  double dy = 0;

  static constexpr Offset zero() { return {}; }
  double distance() const { return std::hypot(dx, dy); }
  constexpr Offset operator+(Offset o) const { return {dx + o.dx, dy + o.dy}; }
  constexpr Offset operator-(Offset o) const { return {dx - o.dx, dy - o.dy}; }
  constexpr Offset operator-() const { return {-dx, -dy}; }
  constexpr Offset operator*(double s) const { return {dx * s, dy * s}; }
  constexpr Offset operator/(double s) const { return {dx / s, dy / s}; }
  Offset& operator+=(Offset o) { return *this = *this + o; }
  friend constexpr bool operator==(Offset, Offset) = default;
};

struct Size {
  double width = 0;
  double height = 0;

  static constexpr Size zero() { return {}; }
  static constexpr Size square(double side) { return {side, side}; }
  static constexpr Size infinite() { return {kInfinity, kInfinity}; }
  // A negative side counts as empty too, not only zero.
  constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
  bool isFinite() const { return std::isfinite(width) && std::isfinite(height); }
  constexpr double shortestSide() const { return std::min(width, height); }
  constexpr double longestSide() const { return std::max(width, height); }
  // The right and bottom edges are excluded, so a point on the border between two adjacent boxes
  // belongs to just one of them.
  constexpr bool contains(Offset p) const { return p.dx >= 0 && p.dx < width && p.dy >= 0 && p.dy < height; }
  constexpr Offset center(Offset origin = {}) const { return {origin.dx + width / 2, origin.dy + height / 2}; }
  constexpr Size operator*(double s) const { return {width * s, height * s}; }
  friend constexpr bool operator==(Size, Size) = default;
};

// Stored as edges rather than origin and size, so fromLTWH adds: left 10 and width 30 give right
// 40. Nothing forces left <= right or top <= bottom.
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static constexpr Rect fromLTRB(double l, double t, double r, double b) { return {l, t, r, b}; }
  static constexpr Rect fromLTWH(double l, double t, double w, double h) { return {l, t, l + w, t + h}; }
  static constexpr Rect fromOffsetSize(Offset o, Size s) { return fromLTWH(o.dx, o.dy, s.width, s.height); }
  static constexpr Rect fromCenter(Offset c, double w, double h) {
    return {c.dx - w / 2, c.dy - h / 2, c.dx + w / 2, c.dy + h / 2};
  }
  // Finite on purpose of arithmetic: width() and center() still give usable numbers, whereas the
  // centre of an infinite rectangle would be NaN.
  static constexpr Rect largest() { return {-1e9, -1e9, 1e9, 1e9}; }

  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  constexpr Size size() const { return {width(), height()}; }
  constexpr Offset topLeft() const { return {left, top}; }
  constexpr Offset bottomRight() const { return {right, bottom}; }
  constexpr Offset center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Written as a negation so that a NaN edge, which fails every comparison, makes the rectangle
  // empty. Inverted edges count as empty as well.
  constexpr bool isEmpty() const { return !(left < right && top < bottom); }
  bool hasNaN() const { return std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom); }
  constexpr bool contains(Offset p) const { return p.dx >= left && p.dx < right && p.dy >= top && p.dy < bottom; }
  // Rectangles that merely touch along an edge do not overlap, because the comparisons are strict.
  constexpr bool overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  constexpr Rect shift(Offset o) const { return {left + o.dx, top + o.dy, right + o.dx, bottom + o.dy}; }
  constexpr Rect inflate(double d) const { return {left - d, top - d, right + d, bottom + d}; }
  // Deflating by more than half a side inverts the rectangle: a width of 10 deflated by 6 becomes
  // -2.
  constexpr Rect deflate(double d) const { return inflate(-d); }
  // Disjoint inputs give an inverted result, not a zero one: spans 0 to 10 and 20 to 30 yield left
  // 20 and right 10. Check isEmpty() before using the size.
  Rect intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  // Empty rectangles are not skipped: including a default Rect pulls the result out to the origin.
  Rect expandToInclude(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Separate horizontal and vertical radii, so a corner can be elliptical.
struct Radius {
  double x = 0;
  double y = 0;

  static constexpr Radius circular(double r) { return {r, r}; }
  static constexpr Radius zero() { return {}; }
  friend constexpr bool operator==(Radius, Radius) = default;
};

// Corner radii of a rounded rectangle, in the order the designated
// initializers read: BorderRadius{.topLeft = ..., .bottomRight = ...}.
struct BorderRadius {
  Radius topLeft;
  Radius topRight;
  // The bottom left corner comes before the bottom right one. Positional initializers must follow
  // this row by row order, not a clockwise one.
  Radius bottomLeft;
  Radius bottomRight;

  static constexpr BorderRadius all(Radius r) { return {r, r, r, r}; }
  static constexpr BorderRadius circular(double r) { return all(Radius::circular(r)); }
  // Each argument rounds both corners on its side, upper and lower.
  static constexpr BorderRadius horizontal(Radius left, Radius right) { return {left, right, left, right}; }
  static constexpr BorderRadius zero() { return {}; }
  constexpr bool isZero() const { return *this == BorderRadius{}; }
  friend constexpr bool operator==(const BorderRadius&, const BorderRadius&) = default;
};

// The radii are kept as given and are not limited to the size of the rectangle.
struct RRect {
  Rect rect;
  BorderRadius radius;

  static constexpr RRect fromRectAndRadius(const Rect& r, Radius radius) { return {r, BorderRadius::all(radius)}; }
  constexpr RRect shift(Offset o) const { return {rect.shift(o), radius}; }
  friend constexpr bool operator==(const RRect&, const RRect&) = default;
};

struct EdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  // Each argument is applied to both opposite sides, so horizontal() returns twice the first
  // argument.
  static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  static constexpr EdgeInsets zero() { return {}; }
  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
  constexpr Offset topLeft() const { return {left, top}; }
  // Unlike deflateSize this does not stop at zero: insets larger than the rectangle produce
  // inverted edges.
  constexpr Rect deflateRect(const Rect& r) const { return {r.left + left, r.top + top, r.right - right, r.bottom - bottom}; }
  constexpr Rect inflateRect(const Rect& r) const { return {r.left - left, r.top - top, r.right + right, r.bottom + bottom}; }
  // Clamped per axis so that a child is never offered a negative size: 30 wide with insets of 20
  // on both sides gives 0.
  Size deflateSize(Size s) const { return {std::max(0.0, s.width - horizontal()), std::max(0.0, s.height - vertical())}; }
  constexpr EdgeInsets operator+(const EdgeInsets& o) const {
    return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
  }
  friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A point in a box: (-1, -1) is the top left corner, (1, 1) the bottom right.
struct Alignment {
  // Values beyond -1 to 1 are allowed and place the child outside the box.
  double x = 0;
  double y = 0;

  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment topCenter() { return {0, -1}; }
  static constexpr Alignment topRight() { return {1, -1}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment bottomLeft() { return {-1, 1}; }
  static constexpr Alignment bottomCenter() { return {0, 1}; }
  static constexpr Alignment bottomRight() { return {1, 1}; }

  // Where a child of `child` size sits inside a box of `parent` size.
  constexpr Offset alongOffset(Offset room) const { return {(x + 1) / 2 * room.dx, (y + 1) / 2 * room.dy}; }
  // A 20x10 child centred in a 100x50 parent has room (80, 40) and lands at (40, 20). A child
  // larger than its parent has negative room, so centring 120 in 100 gives -10 and it overhangs
  // equally on both sides.
  constexpr Offset inscribe(Size child, Size parent) const {
    return alongOffset({parent.width - child.width, parent.height - child.height});
  }
  friend constexpr bool operator==(Alignment, Alignment) = default;
};

// A 4 by 4 transformation in column-major order; the toolkit uses its 2D part
// and perspective row.
class Matrix4 {
 public:
  // The element at a given column and row is m_[column * 4 + row], so the translation sits at 12
  // and 13 and the perspective terms at 3, 7 and 15.
  constexpr Matrix4() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  static constexpr Matrix4 identity() { return {}; }
  static Matrix4 translation(double x, double y) {
    Matrix4 r;
    r.m_[12] = x;
    r.m_[13] = y;
    return r;
  }
  static Matrix4 scaling(double sx, double sy) {
    Matrix4 r;
    r.m_[0] = sx;
    r.m_[5] = sy;
    return r;
  }
  // With y pointing down a positive angle turns clockwise on screen: a quarter turn takes (1, 0)
  // to (0, 1), up to rounding.
  static Matrix4 rotationZ(double radians) {
    Matrix4 r;
    double c = std::cos(radians), s = std::sin(radians);
    r.m_[0] = c;
    r.m_[1] = s;
    r.m_[4] = -s;
    r.m_[5] = c;
    return r;
  }
  static Matrix4 fromColumnMajor(const std::array<double, 16>& values) {
    Matrix4 r;
    r.m_ = values;
    return r;
  }

  // The index is not checked and must be from 0 to 15.
  double operator[](int i) const { return m_[i]; }
  double& operator[](int i) { return m_[i]; }
  const std::array<double, 16>& storage() const { return m_; }

  // The right operand acts first on a point: translation(10, 0) * scaling(2, 2) takes (1, 1) to
  // (2, 2) and then to (12, 2). Swapping the operands would give (22, 2).
  Matrix4 operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += m_[k * 4 + row] * o.m_[c * 4 + k];
        r.m_[c * 4 + row] = s;
      }
    return r;
  }
  // The point is taken to lie at z = 0, so the third column plays no part.
  Offset transformPoint(Offset p) const {
    double x = m_[0] * p.dx + m_[4] * p.dy + m_[12];
    double y = m_[1] * p.dx + m_[5] * p.dy + m_[13];
    double w = m_[3] * p.dx + m_[7] * p.dy + m_[15];
    // Dividing by w applies the perspective. For w = 1 it would change nothing, and for w = 0 the
    // undivided point is returned to avoid dividing by zero.
    return w == 1 || w == 0 ? Offset{x, y} : Offset{x / w, y / w};
  }
  // The comparison is exact, so a matrix that is the identity except for rounding errors does not
  // qualify.
  bool isIdentity() const { return *this == Matrix4(); }
  // Whether the 2D part can be undone; inverted() gives the identity when not.
  bool invertible() const { return affineDeterminant() != 0; }
  // Inverts only the 2D linear part and the translation; perspective and z entries come out as in
  // the identity. For scale 2 and x translation 10 the determinant is 4, giving scale 0.5 and
  // translation -5, which takes 12 back to 1.
  Matrix4 inverted() const {
    double det = affineDeterminant();
    Matrix4 r;
    if (det == 0) return r;
    double a = m_[0], b = m_[1], c = m_[4], d = m_[5], tx = m_[12], ty = m_[13];
    r.m_[0] = d / det;
    r.m_[1] = -b / det;
    r.m_[4] = -c / det;
    r.m_[5] = a / det;
    r.m_[12] = (c * ty - d * tx) / det;
    r.m_[13] = (b * tx - a * ty) / det;
    return r;
  }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;

 private:
  // Zero when the 2D part flattens the plane to a line or point, as scaling one axis by 0 does.
  double affineDeterminant() const { return m_[0] * m_[5] - m_[1] * m_[4]; }
  std::array<double, 16> m_;
};

}  // namespace ui
