#include "ui/rendering/list_viewport.h"

#include <cmath>

namespace ui {

void RenderListViewport::setItemExtent(std::optional<double> extent) {
  if (extent && !(std::isfinite(*extent) && *extent > 0)) extent.reset();
  if (itemExtent_ == extent) return;
  itemExtent_ = extent;
  markNeedsLayout();
}

void RenderListViewport::setCenterIndex(int index) {
  index = std::max(0, index);
  if (centerIndex_ == index) return;
  centerIndex_ = index;
  anchorIndex_ = -1;  // offsets now count from another row
  markNeedsLayout();
}

LazyLayoutResult RenderListViewport::layoutChildren(double from, double to) {
  int count = childCount();
  if (count == 0) {
    setRange(-1, -1);
    return {};
  }
  return itemExtent_ ? layoutFixed(count, *itemExtent_, from, to) : layoutMeasured(count, from, to);
}

LazyLayoutResult RenderListViewport::layoutFixed(int count, double itemExtent, double from, double to) {
  double origin = std::min(centerIndex_, count - 1) * itemExtent;
  int first = indexAt((from + origin) / itemExtent, count);
  int last = std::max(first, indexAt(std::ceil((to + origin) / itemExtent) - 1, count));
  setRange(first, last);
  BoxConstraints constraints = childConstraints(itemExtent, itemExtent);
  for (int i = first; i <= last; ++i) {
    RenderBox* child = obtainChild(i);
    if (!child) continue;
    child->layout(constraints);
    placeChild(*child, i * itemExtent - origin, 0);
  }
  return {.contentExtent = count * itemExtent, .leadingExtent = origin};
}

LazyLayoutResult RenderListViewport::layoutMeasured(int count, double from, double to) {
  measured_.resize(count);
  int center = std::min(centerIndex_, count - 1);
  // Before anything was measured rows have no length to skip them by: the
  // centre row gives the first estimate.
  if (measured_.estimate() == 0 && !measured_.isMeasured(center)) {
    if (RenderBox* child = obtainChild(center)) {
      child->layout(childConstraints(0, kInfinity), true);
      measured_.setMeasured(center, childMainSize(*child));
    }
  }
  double origin = measured_.startOf(center);
  from += origin;
  to += origin;
  int first = measured_.estimate() > 0 ? measured_.indexAt(from) : center;
  double start = measured_.startOf(first);

  double position = start;
  int i = first;
  std::optional<double> anchorStart;
  BoxConstraints constraints = childConstraints(0, kInfinity);
  for (; i < count && (i == first || position < to); ++i) {
    if (i == anchorIndex_) anchorStart = position - origin;
    RenderBox* child = obtainChild(i);
    double extent = 0;
    if (child) {
      child->layout(constraints, true);
      extent = childMainSize(*child);
      placeChild(*child, position - origin, 0);
    }
    measured_.setMeasured(i, extent);
    position += extent;
  }
  int last = i - 1;
  setRange(first, last);
  double total = measured_.total();

  // The row the user saw first last time moved in the content (rows above it
  // were measured, or the estimate changed): the offset follows it.
  // (Sums in another order may differ in the last bits: that is no move.)
  if (anchorStart && std::abs(*anchorStart - anchorOffset_) > 1e-6) {
    double correction = *anchorStart - anchorOffset_;
    anchorOffset_ = *anchorStart;
    return {.contentExtent = total, .leadingExtent = origin, .scrollCorrection = correction};
  }
  double edge = leadingEdge();
  anchorIndex_ = first;
  anchorOffset_ = start - origin;
  for (int k = first; k < last && anchorOffset_ + measured_.extentOf(k) <= edge; ++k) {
    anchorOffset_ += measured_.extentOf(k);
    anchorIndex_ = k + 1;
  }
  return {.contentExtent = total, .leadingExtent = origin};
}

}  // namespace ui
