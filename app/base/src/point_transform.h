#pragma once

#include <array>
#include <vector>

#include "ui/painting/geometry.h"

namespace folivra {

// A 4-by-4 transformation in column-major order.
using Matrix4Storage = std::array<double, 16>;

// The point (x, y, 0) through the matrix's affine part, without perspective
// division.
ui::Offset transformPoint(const Matrix4Storage& matrix, const ui::Offset& point);
std::vector<ui::Offset> transformPoints(const Matrix4Storage& matrix, const std::vector<ui::Offset>& points);

}  // namespace folivra
