#pragma once

#include <vector>

#include "ui/painting/geometry.h"

namespace folivra {

// The point (x, y, 0) through the matrix's affine part, without perspective
// division (unlike ui::Matrix4::transformPoint).
ui::Offset transformPoint(const ui::Matrix4& matrix, const ui::Offset& point);
std::vector<ui::Offset> transformPoints(const ui::Matrix4& matrix, const std::vector<ui::Offset>& points);

}  // namespace folivra
