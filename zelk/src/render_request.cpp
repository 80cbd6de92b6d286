/*
 * Works out which pages, and which tiles of them, a frame shows. Layout slots are cut down to the
 * pages that meet the view; a paper is then placed in whole device pixels, and the tile functions
 * count from that placement alone. Nothing here keeps state.
 */
#include "render_request.h"

#include <algorithm>
#include <cmath>

namespace zelk {
namespace {

// Rounds down where plain division rounds towards zero: with b = 256, -1 gives -1 and -257 gives
// -2. b must be positive.
int32_t floorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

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
    // `pageIds` is read unchecked by slot position, so it needs an id for every slot reached here.
    const auto index = static_cast<size_t>(it - layout.slots.begin());
    pages.push_back({pageIds[index], static_cast<int>(index), paper});
  }
  return pages;
}

// Bounds are inclusive. With left -300, width 1000, frame width 800 and tiles of 256, columns run
// from 300 / 256 = 1 to min(999 / 256, 1099 / 256) = 3. A paper at left 900 gets last column -1,
// below first column 0: empty.
TileGrid shownTiles(const PagePlacement& p, int32_t frameWidth, int32_t frameHeight, int32_t tileSize) {
  return {std::max(0, floorDiv(-p.left, tileSize)),
          std::min(floorDiv(p.width - 1, tileSize), floorDiv(frameWidth - 1 - p.left, tileSize)),
          std::max(0, floorDiv(-p.top, tileSize)),
          std::min(floorDiv(p.height - 1, tileSize), floorDiv(frameHeight - 1 - p.top, tileSize))};
}

size_t tileBytes(const TileGrid& grid, const PagePlacement& p, int32_t tileSize) {
  if (grid.empty()) return 0;
  // Only the last column and row can be cut by the paper's edge.
  auto extent = [tileSize](int32_t first, int32_t last, int32_t paper) {
    // Columns 1 to 3 of that paper span min(1024, 1000) - 256 = 744 pixels.
    return static_cast<size_t>(std::min((last + 1) * tileSize, paper) - first * tileSize);
  };
  return extent(grid.firstColumn, grid.lastColumn, p.width) * extent(grid.firstRow, grid.lastRow, p.height) * 4;
}

}  // namespace zelk
