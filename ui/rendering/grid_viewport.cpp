/*
 * Works out the cells of a grid and lays out only the rows that meet the requested stretch of the
 * scroll axis. The geometry is derived afresh from the layout settings and the cross extent on
 * each pass, and a child's place follows from its index alone, so no earlier row has to be built
 * first.
 */
#include "ui/rendering/grid_viewport.h"

#include <cmath>

namespace ui {

namespace {
// Infinite and NaN values become 0 as well, so they can't spread through the geometry.
double nonNegative(double value) { return std::isfinite(value) ? std::max(0.0, value) : 0; }
}  // namespace

GridGeometry GridGeometry::of(const GridLayout& layout, double crossExtent) {
  crossExtent = nonNegative(crossExtent);
  double crossSpacing = nonNegative(layout.crossAxisSpacing);
  GridGeometry g;
  if (layout.crossAxisCount) {
    g.columns = std::max(1, *layout.crossAxisCount);
  } else {
    double perColumn = nonNegative(layout.maxCrossAxisExtent) + crossSpacing;
    // For a width of 500, a limit of 200 and a spacing of 10, 500 / 210 rounds up to 3 columns of
    // 160 each.
    g.columns = perColumn > 0 ? std::max(1, int(std::ceil(crossExtent / perColumn))) : 1;
  }
  g.cellCrossExtent = std::max(0.0, (crossExtent - (g.columns - 1) * crossSpacing) / g.columns);
  double ratio = layout.childAspectRatio;
  if (layout.mainAxisExtent)
    g.cellMainExtent = nonNegative(*layout.mainAxisExtent);
  else
    g.cellMainExtent = std::isfinite(ratio) && ratio > 0 ? g.cellCrossExtent / ratio : g.cellCrossExtent;
  g.mainStride = g.cellMainExtent + nonNegative(layout.mainAxisSpacing);
  g.crossStride = g.cellCrossExtent + crossSpacing;
  return g;
}

double GridGeometry::contentExtent(int childCount) const {
  int rows = (childCount + columns - 1) / columns;
  // The last row has no spacing after it: three rows of 100 with a spacing of 10 make 330 - 10 =
  // 320.
  return rows == 0 ? 0 : rows * mainStride - (mainStride - cellMainExtent);
}

void RenderGridViewport::setGridLayout(const GridLayout& layout) {
  if (layout_ == layout) return;
  layout_ = layout;
  markNeedsLayout();
}

void RenderGridViewport::setTextDirection(TextDirection direction) {
  if (textDirection_ == direction) return;
  textDirection_ = direction;
  markNeedsLayout();
}

LazyLayoutResult RenderGridViewport::layoutChildren(double from, double to) {
  int count = childCount();
  if (count == 0) {
    setRange(-1, -1);
    return {};
  }
  GridGeometry g = GridGeometry::of(layout_, crossExtent());
  int rows = (count + g.columns - 1) / g.columns;
  int firstRow = 0;
  int lastRow = rows - 1;
  // With a stride of 0 there is nothing to divide by, and the range stays at all rows.
  if (g.mainStride > 0) {
    firstRow = indexAt(from / g.mainStride, rows);
    // `to` is exclusive. With a stride of 110, a range from 250 to 550 covers rows 2 to 4; row 5
    // starts at 550 and is left out.
    lastRow = std::max(firstRow, indexAt(std::ceil(to / g.mainStride) - 1, rows));
  }
  int first = firstRow * g.columns;
  // The last row may be partly filled, hence the cap at the last child.
  int last = std::min(count - 1, (lastRow + 1) * g.columns - 1);
  setRange(first, last);
  BoxConstraints constraints = childConstraints(g.cellMainExtent, g.cellMainExtent);
  if (axis() == Axis::vertical)
    constraints.minWidth = constraints.maxWidth = g.cellCrossExtent;
  else
    constraints.minHeight = constraints.maxHeight = g.cellCrossExtent;
  const bool fromRight = axis() == Axis::vertical && textDirection_ == TextDirection::rtl;
  for (int i = first; i <= last; ++i) {
    RenderBox* child = obtainChild(i);
    // A missing child leaves its cell empty; the others keep their places.
    if (!child) continue;
    child->layout(constraints);
    double cross = (i % g.columns) * g.crossStride;
    // Mirrors the column: in a width of 320 with cells of 100, column 0 starts at 220.
    if (fromRight) cross = crossExtent() - cross - g.cellCrossExtent;
    placeChild(*child, (i / g.columns) * g.mainStride, cross);
  }
  return {.contentExtent = g.contentExtent(count)};
}

}  // namespace ui
