#include "pdf/src/annotation/line_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folivra {

namespace {

// One branch of a head is a bar as wide as the line and four times as long,
// leaving the tip at 30 degrees. Its corners, relative to the tip and in
// multiples of the line width: where its inner edge meets the body (kJoin,
// half a width across), its far end (kFarAlong, kFarAcross) and the outer
// corner of that end (kOuterAlong, kOuterAcross).
const double kSqrt3 = std::sqrt(3.0);
const double kJoin = 2 + kSqrt3 / 2;
const double kFarAlong = 0.5 + 2 * kSqrt3;
const double kFarAcross = 2 - kSqrt3 / 2;
const double kOuterAlong = 2 * kSqrt3;
constexpr double kOuterAcross = 2;

// Left and top edges inside, right and bottom outside.
bool inside(const ui::Rect& rect, ui::Offset point) {
  return point.dx >= rect.left && point.dx < rect.right && point.dy >= rect.top && point.dy < rect.bottom;
}

ui::Rect boundingBox(const std::vector<ui::Offset>& points) {
  if (points.empty()) return {};
  ui::Rect box{points[0].dx, points[0].dy, points[0].dx, points[0].dy};
  for (const ui::Offset& p : points) {
    if (std::isnan(p.dx) || std::isnan(p.dy)) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return {nan, nan, nan, nan};
    }
    box.left = std::min(box.left, p.dx);
    box.top = std::min(box.top, p.dy);
    box.right = std::max(box.right, p.dx);
    box.bottom = std::max(box.bottom, p.dy);
  }
  return box;
}

}  // namespace

LinePath::LinePath(ui::Offset start, ui::Offset end, double thickness, bool startArrow, bool endArrow)
    : start_(start), end_(end), thickness_(thickness), startArrow_(startArrow), endArrow_(endArrow) {
  // atan2(0, 0) is 0: a line of one point runs along x.
  angle_ = std::atan2(end.dy - start.dy, end.dx - start.dx);
  direction_ = {std::cos(angle_), std::sin(angle_)};
  normal_ = {-direction_.dy, direction_.dx};

  const ui::Offset s = toLineFrame(start_);
  const ui::Offset e = toLineFrame(end_);
  const double t = thickness_;
  rotatedTrunkRect_ = ui::Rect{s.dx, s.dy - t / 2, e.dx, s.dy + t / 2};
  const double headLength = kFarAlong * t;
  const double headHalfWidth = kOuterAcross * t;
  if (startArrow_) startArrowRect_ = ui::Rect{s.dx, s.dy - headHalfWidth, s.dx + headLength, s.dy + headHalfWidth};
  if (endArrow_) endArrowRect_ = ui::Rect{e.dx - headLength, e.dy - headHalfWidth, e.dx, e.dy + headHalfWidth};
  calculatePoints();
  enclosedRect_ = boundingBox(points_);
}

ui::Offset LinePath::toLineFrame(ui::Offset p) const {
  return {p.dx * direction_.dx + p.dy * direction_.dy, p.dx * normal_.dx + p.dy * normal_.dy};
}

ui::Offset LinePath::offsetFrom(ui::Offset p, double along, double across) const {
  return {p.dx + along * direction_.dx + across * normal_.dx, p.dy + along * direction_.dy + across * normal_.dy};
}

void LinePath::calculatePoints() {
  const double t = thickness_;
  points_.clear();
  if (startArrow_) {
    // The tip at the start, the branches opening toward the end.
    points_.push_back(offsetFrom(start_, kJoin * t, t / 2));
    points_.push_back(offsetFrom(start_, kFarAlong * t, kFarAcross * t));
    points_.push_back(offsetFrom(start_, kOuterAlong * t, kOuterAcross * t));
    points_.push_back(start_);
    points_.push_back(offsetFrom(start_, kOuterAlong * t, -kOuterAcross * t));
    points_.push_back(offsetFrom(start_, kFarAlong * t, -kFarAcross * t));
    points_.push_back(offsetFrom(start_, kJoin * t, -t / 2));
  } else {
    points_.push_back(offsetFrom(start_, 0, t / 2));
    points_.push_back(offsetFrom(start_, 0, -t / 2));
  }
  if (endArrow_) {
    points_.push_back(offsetFrom(end_, -kJoin * t, -t / 2));
    points_.push_back(offsetFrom(end_, -kFarAlong * t, -kFarAcross * t));
    points_.push_back(offsetFrom(end_, -kOuterAlong * t, -kOuterAcross * t));
    points_.push_back(end_);
    points_.push_back(offsetFrom(end_, -kOuterAlong * t, kOuterAcross * t));
    points_.push_back(offsetFrom(end_, -kFarAlong * t, kFarAcross * t));
    points_.push_back(offsetFrom(end_, -kJoin * t, t / 2));
  } else {
    points_.push_back(offsetFrom(end_, 0, -t / 2));
    points_.push_back(offsetFrom(end_, 0, t / 2));
  }
}

bool LinePath::contains(ui::Offset point) const {
  const ui::Offset p = toLineFrame(point);
  const ui::Rect hitTrunk{rotatedTrunkRect_.left, rotatedTrunkRect_.top - kHitSlop, rotatedTrunkRect_.right,
                          rotatedTrunkRect_.bottom + kHitSlop};
  return inside(hitTrunk, p) || (startArrowRect_ && inside(*startArrowRect_, p)) ||
         (endArrowRect_ && inside(*endArrowRect_, p));
}

}  // namespace folivra
