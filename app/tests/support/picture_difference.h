#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ui/painting/geometry.h"
#include "ui/painting/image.h"

namespace folivra::testing {

// The share of the pixels of `area` (whole pixels; both pictures without
// one) whose colours differ noticeably; 1 for pictures of different sizes.
inline double differingShare(const ui::Image& a, const ui::Image& b, std::optional<ui::Rect> area = std::nullopt) {
  if (a.isNull() || b.isNull() || a.width() != b.width() || a.height() != b.height()) return 1;
  const int left = area ? std::max(static_cast<int>(area->left), 0) : 0;
  const int top = area ? std::max(static_cast<int>(area->top), 0) : 0;
  const int right = area ? std::min(static_cast<int>(area->right), a.width()) : a.width();
  const int bottom = area ? std::min(static_cast<int>(area->bottom), a.height()) : a.height();
  if (right <= left || bottom <= top) return 0;
  int differing = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const ui::Color p = a.pixelAt(x, y), q = b.pixelAt(x, y);
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 96) ++differing;
    }
  }
  return double(differing) / ((right - left) * (bottom - top));
}

// Whether `afterArea` of `after` shows `beforeArea` of `before` turned over
// left to right, as a mirrored arrow is, rather than as it was. Both areas
// are of one size, in whole pixels.
inline bool showsTurnedOver(const ui::Image& before, ui::Rect beforeArea, const ui::Image& after,
                            ui::Rect afterArea) {
  const int width = static_cast<int>(beforeArea.width()), height = static_cast<int>(beforeArea.height());
  const int left = static_cast<int>(beforeArea.left), top = static_cast<int>(beforeArea.top);
  long straight = 0, turned = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int seen =
          after.pixelAt(static_cast<int>(afterArea.left) + x, static_cast<int>(afterArea.top) + y).red();
      straight += std::abs(seen - before.pixelAt(left + x, top + y).red());
      turned += std::abs(seen - before.pixelAt(left + width - 1 - x, top + y).red());
    }
  }
  return turned * 4 < straight;
}

}  // namespace folivra::testing
