/*
 * Maps points one by one through a column-major 4×4 matrix, keeping their order.
 */
#include "base/src/point_transform.h"

namespace folivra {

ui::Offset transformPoint(const ui::Matrix4& m, const ui::Offset& point) {
  // With m[0] = m[5] = 2, m[12] = 10 and the rest 0, (3, 4) becomes (16, 8).
  return {m[0] * point.dx + m[4] * point.dy + m[12], m[1] * point.dx + m[5] * point.dy + m[13]};
}

std::vector<ui::Offset> transformPoints(const ui::Matrix4& matrix, const std::vector<ui::Offset>& points) {
  std::vector<ui::Offset> result;
  result.reserve(points.size());
  for (const auto& point : points) result.push_back(transformPoint(matrix, point));
  return result;
}

}  // namespace folivra
