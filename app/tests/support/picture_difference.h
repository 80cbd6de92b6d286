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

}  // namespace folivra::testing
