#pragma once

#include <vector>

#include "ui/painting/geometry.h"

namespace ui {

class RenderObject;

// How a box with a pointer handler answers a hit test.
enum class HitTestBehavior {
  deferToChild,  // hit only where a child is hit
  opaque,        // hit anywhere in the box; boxes behind are not hit
  translucent,   // hit anywhere in the box; boxes behind may be hit too
};

struct HitTestEntry {
  RenderObject* target;
  Matrix4 transform;  // from global coordinates to the target's
};

// The objects under a point, innermost first, with their transforms.
class HitTestResult {
 public:
  HitTestResult() { transforms_.push_back(Matrix4()); }

  void add(RenderObject& target) { path_.push_back({&target, transforms_.back()}); }
  const std::vector<HitTestEntry>& path() const { return path_; }

  // Tests a child whose origin sits at `offset` in the current coordinates.
  template <class HitChild>
  bool addWithPaintOffset(Offset offset, Offset position, HitChild&& hitChild) {
    transforms_.push_back(Matrix4::translation(-offset.dx, -offset.dy) * transforms_.back());
    bool hit = hitChild(*this, position - offset);
    transforms_.pop_back();
    return hit;
  }
  // Tests a child painted through `transform` (child to parent coordinates).
  template <class HitChild>
  bool addWithPaintTransform(const Matrix4& transform, Offset position, HitChild&& hitChild) {
    if (!transform.invertible()) return false;
    Matrix4 inverse = transform.inverted();
    transforms_.push_back(inverse * transforms_.back());
    bool hit = hitChild(*this, inverse.transformPoint(position));
    transforms_.pop_back();
    return hit;
  }

 private:
  std::vector<HitTestEntry> path_;
  std::vector<Matrix4> transforms_;
};

}  // namespace ui
