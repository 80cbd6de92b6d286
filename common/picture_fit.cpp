/*
 * Scales by the smaller of the two side ratios, then rounds each side on its own.
 */
#include "common/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace folivra {

PictureSize fitPictureInBox(double pageWidth, double pageHeight, int boxWidth, int boxHeight) {
  const auto usable = [](double side) { return side > 0 && std::isfinite(side); };
  if (!usable(pageWidth) || !usable(pageHeight)) return {boxWidth, boxHeight};
  const double scale = std::min(boxWidth / pageWidth, boxHeight / pageHeight);
  // A page too small for any scale to reach the box.
  if (!std::isfinite(scale)) return {boxWidth, boxHeight};
  const auto side = [](double exact, int box) {
    // A 100 × 99.7 page in 200 × 200 has scale 2 and height 199.4, so it gets 200.
    if (box - exact < 1) return box;
    // A 1000 × 1 page in 100 × 100 has height 0.1, which rounds to 0 and is raised to 1.
    return std::max(static_cast<int>(std::lround(exact)), 1);
  };
  return {side(pageWidth * scale, boxWidth), side(pageHeight * scale, boxHeight)};
}

}  // namespace folivra
