/*
 * Lays a child out without a limit along one axis and shows the part that the scroll offset
 * selects. Layout tells the offset how large the window and the content are. Painting, hit testing
 * and coordinate transforms share one shift taken from the offset, so they agree on where the
 * child is.
 */
#include "ui/rendering/single_child_viewport.h"

#include <cmath>

namespace ui {

void RenderSingleChildViewport::setAxis(Axis axis) {
  if (axis_ == axis) return;
  axis_ = axis;
  markNeedsLayout();
}

void RenderSingleChildViewport::setOffset(std::shared_ptr<ViewportOffset> offset) {
  // A new offset has not been told this viewport's dimensions, so it needs a layout; its later
  // moves only repaint.
  if (offset_.set(std::move(offset), [this] { markNeedsPaint(); })) markNeedsLayout();
}

void RenderSingleChildViewport::performLayout() {
  const BoxConstraints& c = constraints();
  double childMain = 0;
  if (RenderBox* box = child()) {
    BoxConstraints inner = axis_ == Axis::vertical ? BoxConstraints{c.minWidth, c.maxWidth, 0, kInfinity}
                                                   : BoxConstraints{0, kInfinity, c.minHeight, c.maxHeight};
    box->layout(inner, true);
    setSize(c.constrain(box->size()));
    childMain = axis_ == Axis::vertical ? box->size().height : box->size().width;
  } else {
    setSize(c.smallest());
  }
  double viewport = axis_ == Axis::vertical ? size().height : size().width;
  ViewportOffset* offset = offset_.get().get();
  if (!offset) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A false answer means the offset moved, so the reports start over, with three attempts at
    // most. A child of 1000 in a window of 400 gives a range of 0 to 600; a child of 300 gives 0
    // to 0.
    if (offset->applyViewportDimension(viewport) &&
        offset->applyContentDimensions(0, std::max(0.0, childMain - viewport)))
      break;
  }
}

Offset RenderSingleChildViewport::paintOffset() const {
  double pixels = offset() ? offset()->pixels() : 0;
  if (!std::isfinite(pixels)) pixels = 0;
  return axis_ == Axis::vertical ? Offset{0, -pixels} : Offset{-pixels, 0};
}

void RenderSingleChildViewport::applyPaintTransform(const RenderObject&, Matrix4& transform) const {
  Offset o = paintOffset();
  transform = transform * Matrix4::translation(o.dx, o.dy);
}

void RenderSingleChildViewport::paint(PaintingContext& context, Offset offset) {
  if (!child()) return;
  context.canvas().save();
  context.canvas().clipRect(Rect::fromOffsetSize(offset, size()));
  context.paintChild(*child(), offset + paintOffset());
  context.canvas().restore();
}

bool RenderSingleChildViewport::hitTestChildren(HitTestResult& result, Offset position) {
  RenderBox* box = child();
  if (!box) return false;
  return result.addWithPaintOffset(paintOffset(), position,
                                   [box](HitTestResult& r, Offset p) { return box->hitTest(r, p); });
}

}  // namespace ui
