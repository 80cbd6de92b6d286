#include "ui/rendering/list_viewport.h"

#include <cmath>
#include <limits>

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

double RenderListViewport::estimatedExtent() const {
  double sum = 0;
  int known = 0;
  for (double e : measured_) {
    if (std::isnan(e)) continue;
    sum += e;
    ++known;
  }
  return known ? sum / known : 0;
}

LazyLayoutResult RenderListViewport::layoutMeasured(int count, double from, double to) {
  measured_.resize(count, std::numeric_limits<double>::quiet_NaN());
  double estimate = estimatedExtent();
  auto extentOf = [&](int i) { return std::isnan(measured_[i]) ? estimate : measured_[i]; };

  int first = 0;
  double start = 0;
  // Before anything was measured, rows have no length to skip them by.
  auto before = [&](int i) { return start + extentOf(i) <= from && (estimate > 0 || !std::isnan(measured_[i])); };
  while (first < count - 1 && before(first)) start += extentOf(first++);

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
    measured_[i] = extent;
    position += extent;
  }
  int last = i - 1;
  setRange(first, last);
  estimate = estimatedExtent();
  for (int rest = i; rest < count; ++rest) position += extentOf(rest);

  // The row the user saw first last time moved in the content (rows above it
  // were measured, or the estimate changed): the offset follows it.
  if (anchorStart && *anchorStart != anchorOffset_) {
    double correction = *anchorStart - anchorOffset_;
    anchorOffset_ = *anchorStart;
    return {.contentExtent = position, .scrollCorrection = correction};
  }
  double pixels = offset() ? offset()->pixels() : 0;
  anchorIndex_ = first;
  anchorOffset_ = start;
  for (int k = first; k < last && anchorOffset_ + measured_[k] <= pixels; ++k) {
    anchorOffset_ += measured_[k];
    anchorIndex_ = k + 1;
  }
  return {.contentExtent = position};
}

}  // namespace ui
