#pragma once

#include <string>

#include "ui/painting/geometry.h"

namespace folivra {

// A 2-D scale and translation (b and c are kept but every use has them 0):
// x' = a·x + tx, y' = d·y + ty.
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  ui::Offset transform(const ui::Offset& point) const;
  // The smallest rectangle holding the four transformed corners; a NaN
  // coordinate makes its side NaN.
  ui::Rect transformRect(const ui::Rect& rect) const;
  // Becomes the matrix that maps `source` onto `target`; a source thinner
  // than 0.001 keeps the scale 1 on that axis.
  void matchRects(const ui::Rect& target, const ui::Rect& source);

  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// "[a,b,c,d,tx,ty]".
std::string toString(const Matrix& matrix);

}  // namespace folivra
