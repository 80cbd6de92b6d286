#pragma once

#include <optional>

#include "ui/rendering/lazy_viewport.h"
#include "ui/rendering/measured_extents.h"

namespace ui {

// A lazy list: children one after another along the axis, each as wide as
// the viewport across it. With an item extent every child is that long;
// without one each child chooses its length, and children not measured yet
// count as the average of those that were.
class RenderListViewport : public RenderLazyViewport {
 public:
  std::optional<double> itemExtent() const { return itemExtent_; }
  void setItemExtent(std::optional<double> extent);
  // The row at the content's origin (see LazyLayoutResult): rows before it
  // lie at negative offsets, so a long list can open at any row exactly.
  int centerIndex() const { return centerIndex_; }
  void setCenterIndex(int index);
  // Forgets measured lengths, for content that changed as a whole.
  void resetMeasuredExtents() {
    measured_.clear();
    anchorIndex_ = -1;
  }
  const char* debugName() const override { return "RenderListViewport"; }

 protected:
  LazyLayoutResult layoutChildren(double from, double to) override;

 private:
  LazyLayoutResult layoutFixed(int count, double itemExtent, double from, double to);
  LazyLayoutResult layoutMeasured(int count, double from, double to);

  std::optional<double> itemExtent_;
  int centerIndex_ = 0;
  MeasuredExtents measured_;
  // The first row in view at the last layout and where it started then
  // (from the origin).
  int anchorIndex_ = -1;
  double anchorOffset_ = 0;
};

}  // namespace ui
