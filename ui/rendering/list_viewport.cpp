#include "ui/rendering/list_viewport.h"

#include <cmath>

namespace ui {

void RenderListViewport::setItemExtent(std::optional<double> extent) {
  if (extent && !(std::isfinite(*extent) && *extent > 0)) extent.reset();
  if (itemExtent_ == extent) return;
  itemExtent_ = extent;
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
  int first = indexAt(from / itemExtent, count);
  int last = std::max(first, indexAt(std::ceil(to / itemExtent) - 1, count));
  setRange(first, last);
  BoxConstraints constraints = childConstraints(itemExtent, itemExtent);
  for (int i = first; i <= last; ++i) {
    RenderBox* child = obtainChild(i);
    if (!child) continue;
    child->layout(constraints);
    placeChild(*child, i * itemExtent, 0);
  }
  return {.contentExtent = count * itemExtent};
}

LazyLayoutResult RenderListViewport::layoutMeasured(int count, double from, double to) {
  measured_.resize(count);
  // Before anything was measured rows have no length to skip them by.
  int first = measured_.estimate() > 0 ? measured_.indexAt(from) : 0;
  double start = measured_.startOf(first);

  double position = start;
  int i = first;
  std::optional<double> anchorStart;
  BoxConstraints constraints = childConstraints(0, kInfinity);
  for (; i < count && (i == first || position < to); ++i) {
    if (i == anchorIndex_) anchorStart = position;
    RenderBox* child = obtainChild(i);
    double extent = 0;
    if (child) {
      child->layout(constraints, true);
      extent = childMainSize(*child);
      placeChild(*child, position, 0);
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
    return {.contentExtent = total, .scrollCorrection = correction};
  }
  double pixels = offset() ? offset()->pixels() : 0;
  anchorIndex_ = first;
  anchorOffset_ = start;
  for (int k = first; k < last && anchorOffset_ + measured_.extentOf(k) <= pixels; ++k) {
    anchorOffset_ += measured_.extentOf(k);
    anchorIndex_ = k + 1;
  }
  return {.contentExtent = total};
}

}  // namespace ui
