#pragma once

#include <optional>

#include "ui/painting/text_style.h"
#include "ui/rendering/lazy_viewport.h"

namespace ui {

// How a lazy grid places its cells. The cells of a row share one length
// along the scroll axis: `mainAxisExtent` when given, else the cell's width
// across the axis divided by `childAspectRatio`.
struct GridLayout {
  // Columns: `crossAxisCount` when given, else as many as it takes for no
  // cell to be wider than `maxCrossAxisExtent`.
  std::optional<int> crossAxisCount;
  double maxCrossAxisExtent = 0;
  double mainAxisSpacing = 0;
  double crossAxisSpacing = 0;
  double childAspectRatio = 1;
  std::optional<double> mainAxisExtent;

  friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

// Where the cells of a grid go for a given width across the scroll axis.
struct GridGeometry {
  int columns = 1;
  double cellCrossExtent = 0;
  double cellMainExtent = 0;
  double mainStride = 0;   // from one row's start to the next
  double crossStride = 0;  // from one column's start to the next

  static GridGeometry of(const GridLayout& layout, double crossExtent);
  double contentExtent(int childCount) const;
};

class RenderGridViewport : public RenderLazyViewport {
 public:
  const GridLayout& gridLayout() const { return layout_; }
  void setGridLayout(const GridLayout& layout);
  // Columns of a vertical grid run from the start side of the text
  // direction, as rows of text do.
  TextDirection textDirection() const { return textDirection_; }
  void setTextDirection(TextDirection direction);
  const char* debugName() const override { return "RenderGridViewport"; }

 protected:
  LazyLayoutResult layoutChildren(double from, double to) override;

 private:
  GridLayout layout_;
  TextDirection textDirection_ = TextDirection::ltr;
};

}  // namespace ui
