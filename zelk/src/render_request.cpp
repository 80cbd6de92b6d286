#include "render_request.h"

#include <algorithm>
#include <cmath>

namespace zelk {

PagePlacement placePage(const Rect& paper, const FrameGeometry& g) {
  const double scale = g.deviceScale();
  return {
      static_cast<int32_t>(std::lround((paper.x * g.zoom - g.x) * g.pixelRatio)),
      static_cast<int32_t>(std::lround((paper.y * g.zoom - g.y) * g.pixelRatio)),
      std::max<int32_t>(1, static_cast<int32_t>(std::lround(paper.width * scale))),
      std::max<int32_t>(1, static_cast<int32_t>(std::lround(paper.height * scale))),
  };
}

std::vector<VisiblePage> visiblePages(const Layout& layout, const std::vector<int64_t>& pageIds,
                                      const FrameGeometry& g) {
  std::vector<VisiblePage> pages;
  if (g.zoom <= 0) return pages;
  // The view in document units, one device pixel wider for the page border.
  const double margin = 1 / g.deviceScale();
  const double left = g.x / g.zoom - margin;
  const double top = g.y / g.zoom - margin;
  const double right = (g.x + g.pixelWidth / g.pixelRatio) / g.zoom + margin;
  const double bottom = (g.y + g.pixelHeight / g.pixelRatio) / g.zoom + margin;
  // Slots are stacked by row: none after the first one below the view.
  for (auto it = layout.slots.begin(); it != layout.slots.end() && it->y < bottom; ++it) {
    const Rect paper = paperRect(*it);
    if (paper.right() <= left || paper.x >= right || paper.bottom() <= top || paper.y >= bottom) continue;
    const auto index = static_cast<size_t>(it - layout.slots.begin());
    pages.push_back({pageIds[index], static_cast<int>(index), paper});
  }
  return pages;
}

}  // namespace zelk
