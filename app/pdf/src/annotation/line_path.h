#pragma once

#include <optional>
#include <vector>

#include "ui/painting/geometry.h"

namespace folivra {

// The outline of a line drawn as one filled polygon: the body between the
// two points, with an open arrow head at either end when asked. The same
// outline is what the engine paints, what the pointer hits and where the
// end handles sit. Document units, page space (y downward). Immutable.
class LinePath {
 public:
  // How far across the body a point still hits the line, beyond its half width.
  static constexpr double kHitSlop = 8;

  // `thickness` in document units.
  LinePath(ui::Offset start, ui::Offset end, double thickness, bool startArrow = false, bool endArrow = false);

  ui::Offset start() const { return start_; }
  ui::Offset end() const { return end_; }
  double thickness() const { return thickness_; }
  // Radians from the start to the end; 0 when they are one point.
  double angle() const { return angle_; }
  // The polygon, from the body's +normal side at the start around the start,
  // along the body, around the end and back.
  const std::vector<ui::Offset>& points() const { return points_; }
  // The bounding box of the outline; NaN when a coordinate is.
  const ui::Rect& enclosedRect() const { return enclosedRect_; }

  // On the body widened by kHitSlop to either side (not lengthened), or on a head.
  bool contains(ui::Offset point) const;

 private:
  // Page space turned by -angle about the page origin: the start and the end
  // lie on one horizontal line there, the end to the right.
  ui::Offset toLineFrame(ui::Offset point) const;
  // `point` moved `along` the line and `across` it (toward the +normal side).
  ui::Offset offsetFrom(ui::Offset point, double along, double across) const;
  void calculatePoints();

  ui::Offset start_;
  ui::Offset end_;
  double thickness_;
  bool startArrow_;
  bool endArrow_;
  double angle_;
  ui::Offset direction_;
  ui::Offset normal_;
  ui::Rect rotatedTrunkRect_;
  std::optional<ui::Rect> startArrowRect_;
  std::optional<ui::Rect> endArrowRect_;
  std::vector<ui::Offset> points_;
  ui::Rect enclosedRect_;
};

}  // namespace folivra
