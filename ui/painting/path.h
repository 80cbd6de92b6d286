#pragma once

#include <memory>
#include <vector>

#include "ui/painting/geometry.h"

namespace ui {

enum class PathFillType { nonZero, evenOdd };

// A vector outline made of contours. A value type: copies are independent.
class Path {
 public:
  Path();
  ~Path();
  Path(const Path& other);
  Path& operator=(const Path& other);
  Path(Path&&) noexcept;
  Path& operator=(Path&&) noexcept;

  void setFillType(PathFillType type);
  PathFillType fillType() const;

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void quadraticBezierTo(double x1, double y1, double x2, double y2);
  void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void close();

  void addRect(const Rect& rect);
  void addRRect(const RRect& rrect);
  void addOval(const Rect& bounds);
  void addPath(const Path& other, Offset offset = {});

  Path shift(Offset offset) const;
  Path transform(const Matrix4& matrix) const;
  bool contains(Offset point) const;
  Rect getBounds() const;
  bool isEmpty() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Cuts every contour of `source` into dashes: the lengths of `pattern`
// alternate between drawn and skipped, starting drawn at each contour's start.
// An empty pattern, or one without a positive length, keeps the path whole.
Path dashPath(const Path& source, const std::vector<double>& pattern);

}  // namespace ui
