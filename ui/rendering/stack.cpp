/*
 * Lays out overlapping children in two passes. The first lays out the unpositioned children and
 * derives the stack's size from them; the second needs that size to align them and to size and
 * place the positioned ones. The second pass also records whether a child sticks out, which
 * decides whether painting may clip.
 */
#include "ui/rendering/stack.h"

namespace ui {

void RenderStack::setConfig(const Config& config) {
  if (config == config_) return;
  config_ = config;
  markNeedsLayout();
}

std::unique_ptr<ParentData> RenderStack::createParentData() const { return std::make_unique<StackParentData>(); }

void RenderStack::performLayout() {
  const BoxConstraints& c = constraints();
  BoxConstraints forUnpositioned = config_.fit == StackFit::loose    ? c.loosen()
                                   : config_.fit == StackFit::expand ? BoxConstraints::tight(c.biggest())
                                                                     : c;
  bool anyUnpositioned = false;
  double width = c.minWidth, height = c.minHeight;
  for (RenderBox* child : children()) {
    if (child->parentDataAs<StackParentData>().isPositioned()) continue;
    anyUnpositioned = true;
    child->layout(forUnpositioned, true);
    width = std::max(width, child->size().width);
    height = std::max(height, child->size().height);
  }
  // Unpositioned children of 100x50 and 80x120 ask for 100x120, held within the constraints. With
  // none, the stack takes the biggest size if that is finite and otherwise the smallest.
  setSize(anyUnpositioned ? c.constrain({width, height}) : c.biggest().isFinite() ? c.biggest() : c.smallest());
  const Size box = size();

  overflows_ = false;
  for (RenderBox* child : children()) {
    auto& data = child->parentDataAs<StackParentData>();
    if (!data.isPositioned()) {
      data.offset = config_.alignment.inscribe(child->size(), box);
    } else {
      BoxConstraints childConstraints;
      // Opposite edges win over an explicit width: left 10 and right 20 in a box of 200 leave 170.
      // Edges that add up to more than the box give zero, not a negative width.
      if (data.left && data.right) childConstraints = childConstraints.tighten(std::max(0.0, box.width - *data.right - *data.left));
      else if (data.width) childConstraints = childConstraints.tighten(*data.width);
      if (data.top && data.bottom) childConstraints = childConstraints.tighten({}, std::max(0.0, box.height - *data.bottom - *data.top));
      else if (data.height) childConstraints = childConstraints.tighten({}, *data.height);
      child->layout(childConstraints, true);
      Size s = child->size();
      Offset aligned = config_.alignment.inscribe(s, box);
      // The left edge wins over the right. With only right set to 20, a child 50 wide in a box of
      // 200 lands at 130; with neither edge the alignment decides.
      double x = data.left ? *data.left : data.right ? box.width - *data.right - s.width : aligned.dx;
      double y = data.top ? *data.top : data.bottom ? box.height - *data.bottom - s.height : aligned.dy;
      data.offset = {x, y};
    }
    Rect placed = Rect::fromOffsetSize(data.offset, child->size());
    if (placed.left < 0 || placed.top < 0 || placed.right > box.width || placed.bottom > box.height) overflows_ = true;
  }
}

void RenderStack::paint(PaintingContext& context, Offset offset) {
  if (config_.clip == Clip::none || !overflows_) return paintChildren(context, offset);
  context.canvas().save();
  context.canvas().clipRect(Rect::fromOffsetSize(offset, size()));
  paintChildren(context, offset);
  context.canvas().restore();
}

// Positioned children are left out, as they do not affect the stack's size in layout either; with
// no others the result is 0.
template <class Measure>
double RenderStack::largestUnpositioned(Measure measure) const {
  double result = 0;
  for (RenderBox* child : children()) {
    if (!child->parentDataAs<StackParentData>().isPositioned()) result = std::max(result, measure(*child));
  }
  return result;
}

double RenderStack::computeMinIntrinsicWidth(double h) const {
  return largestUnpositioned([h](const RenderBox& c) { return c.getMinIntrinsicWidth(h); });
}
double RenderStack::computeMaxIntrinsicWidth(double h) const {
  return largestUnpositioned([h](const RenderBox& c) { return c.getMaxIntrinsicWidth(h); });
}
double RenderStack::computeMinIntrinsicHeight(double w) const {
  return largestUnpositioned([w](const RenderBox& c) { return c.getMinIntrinsicHeight(w); });
}
double RenderStack::computeMaxIntrinsicHeight(double w) const {
  return largestUnpositioned([w](const RenderBox& c) { return c.getMaxIntrinsicHeight(w); });
}

}  // namespace ui
