/*
 * Lays out the children of a row or column, answers its intrinsic size queries and finds its
 * baseline. Layout first sizes the children without flex, then divides what is left among the
 * flexible ones, then fixes the box's own size, and only after that places the children, because
 * alignment depends on the final size. The sizes of the children carry the results from one step
 * to the next. Baseline queries read the offsets set by the last step, so they need a finished
 * layout. The arithmetic is done in main and cross extents, and turned into widths and heights
 * only at the edges.
 */
#include "ui/rendering/flex.h"

namespace ui {

namespace {
// Counts on each child carrying the FlexParentData that createParentData makes.
const FlexParentData& dataOf(const RenderBox& child) { return child.parentDataAs<FlexParentData>(); }
double mainOf(Axis axis, Size s) { return axis == Axis::horizontal ? s.width : s.height; }
double crossOf(Axis axis, Size s) { return axis == Axis::horizontal ? s.height : s.width; }
}  // namespace

// Every field of the config feeds performLayout, so any difference asks for a new layout, while an
// equal config costs nothing.
void RenderFlex::setConfig(const Config& config) {
  if (config == config_) return;
  config_ = config;
  markNeedsLayout();
}

std::unique_ptr<ParentData> RenderFlex::createParentData() const { return std::make_unique<FlexParentData>(); }

void RenderFlex::performLayout() {
  const Axis axis = config_.direction;
  const BoxConstraints& c = constraints();
  const double maxMain = axis == Axis::horizontal ? c.maxWidth : c.maxHeight;
  const double maxCross = axis == Axis::horizontal ? c.maxHeight : c.maxWidth;
  const bool canFlex = maxMain < kInfinity;
  const bool stretch = config_.crossAxisAlignment == CrossAxisAlignment::stretch;

  // Turns main and cross limits into width and height limits. With stretch the least cross extent
  // equals the greatest, so a child has no choice across the axis.
  auto constraintsFor = [&](double minMain, double maxMainExtent) {
    double minCross = stretch ? maxCross : 0;
    return axis == Axis::horizontal ? BoxConstraints{minMain, maxMainExtent, minCross, maxCross}
                                    : BoxConstraints{minCross, maxCross, minMain, maxMainExtent};
  };

  // Children without flex first; flexible ones share what is left. Without
  // a bounded main axis there is nothing to share and flex is ignored.
  int totalFlex = 0;
  double allocated = 0, crossSize = 0;
  for (RenderBox* child : children()) {
    int flex = dataOf(*child).flex;
    if (flex > 0 && canFlex) {
      totalFlex += flex;
      continue;
    }
    // The main axis is left unbounded here, so a child without flex takes the length it wants even
    // if that overflows the box.
    child->layout(constraintsFor(0, kInfinity), true);
    allocated += mainOf(axis, child->size());
    crossSize = std::max(crossSize, crossOf(axis, child->size()));
  }
  // Clamped at zero: when the fixed children already overflow, the flexible ones get an extent of
  // 0 rather than a negative one.
  const double freeSpace = std::max(0.0, (canFlex ? maxMain : 0) - allocated);
  if (totalFlex > 0) {
    // With a main extent of 300, fixed children taking 100 and flex factors 1 and 3, perFlex is
    // 200 / 4 = 50 and the shares are 50 and 150.
    const double perFlex = freeSpace / totalFlex;
    for (RenderBox* child : children()) {
      const FlexParentData& data = dataOf(*child);
      if (data.flex <= 0) continue;
      double extent = perFlex * data.flex;
      child->layout(constraintsFor(data.fit == FlexFit::tight ? extent : 0, extent), true);
      // Adds the size the child took, not its share. What a loose child leaves unused is not
      // offered to the other flexible children; it can only turn up in `remaining` below.
      allocated += mainOf(axis, child->size());
      crossSize = std::max(crossSize, crossOf(axis, child->size()));
    }
  }

  // Aligned baselines can need more room than the tallest child. Heights 25 and 30 with ascents 20
  // and 10 give a maxAscent of 20 and a maxDescent of 20, so the row needs 40.
  double maxAscent = 0, maxDescent = 0;
  const bool baseline = config_.crossAxisAlignment == CrossAxisAlignment::baseline && axis == Axis::horizontal;
  if (baseline) {
    for (RenderBox* child : children()) {
      double ascent = child->getDistanceToBaseline(config_.textBaseline);
      maxAscent = std::max(maxAscent, ascent);
      maxDescent = std::max(maxDescent, child->size().height - ascent);
    }
    crossSize = std::max(crossSize, maxAscent + maxDescent);
  }
  if (stretch) crossSize = std::max(crossSize, maxCross < kInfinity ? maxCross : crossSize);

  // An unbounded main axis can't be filled, so even MainAxisSize::max falls back to the children's
  // total there.
  double idealMain = config_.mainAxisSize == MainAxisSize::max && canFlex ? maxMain : allocated;
  Size sized = axis == Axis::horizontal ? c.constrain({idealMain, crossSize}) : c.constrain({crossSize, idealMain});
  setSize(sized);
  const double mainSize = mainOf(axis, sized);
  // Read back because the constraints may have changed it; the children are aligned within the
  // box's real extent.
  crossSize = crossOf(axis, sized);

  // Taken from the final size, since a minimum constraint can leave room even with
  // MainAxisSize::min: children of 120 in a box held to 200 leave 80. On overflow it is 0, so the
  // children begin at the start side and run past the end.
  const double remaining = std::max(0.0, mainSize - allocated);
  const size_t count = children().size();
  double leading = 0, between = 0;
  // With 60 remaining and three children, spaceBetween puts 30 between them, spaceAround 20 with
  // 10 at the ends, and spaceEvenly 15 everywhere.
  switch (config_.mainAxisAlignment) {
    case MainAxisAlignment::start: break;
    case MainAxisAlignment::end: leading = remaining; break;
    case MainAxisAlignment::center: leading = remaining / 2; break;
    // A single child stays at the start. The test also keeps the unsigned `count - 1` from
    // wrapping round when there are no children.
    case MainAxisAlignment::spaceBetween: between = count > 1 ? remaining / double(count - 1) : 0; break;
    case MainAxisAlignment::spaceAround:
      between = count > 0 ? remaining / double(count) : 0;
      leading = between / 2;
      break;
    case MainAxisAlignment::spaceEvenly:
      between = remaining / double(count + 1);
      leading = between;
      break;
  }

  // A right-to-left row runs from the right edge, and a right-to-left
  // column starts its children at the right edge too.
  const bool flip = axis == Axis::horizontal && config_.textDirection == TextDirection::rtl;
  const bool crossFromRight = axis == Axis::vertical && config_.textDirection == TextDirection::rtl;
  double position = leading;
  for (RenderBox* child : children()) {
    double childMain = mainOf(axis, child->size()), childCross = crossOf(axis, child->size());
    double cross = 0;
    switch (config_.crossAxisAlignment) {
      case CrossAxisAlignment::start: cross = crossFromRight ? crossSize - childCross : 0; break;
      case CrossAxisAlignment::stretch: break;
      case CrossAxisAlignment::end: cross = crossFromRight ? 0 : crossSize - childCross; break;
      case CrossAxisAlignment::center: cross = (crossSize - childCross) / 2; break;
      case CrossAxisAlignment::baseline:
        // Lowers the child until its baseline meets the deepest one: with a maxAscent of 20, an
        // ascent of 10 gives an offset of 10. In a column the offset is 0.
        cross = baseline ? maxAscent - child->getDistanceToBaseline(config_.textBaseline) : 0;
        break;
    }
    // `position` counts from the start side in both directions and is mirrored only here. In a
    // flipped row 300 wide, a child of 50 at position 0 lands at 250.
    double main = flip ? mainSize - position - childMain : position;
    setOffsetOf(*child, axis == Axis::horizontal ? Offset{main, cross} : Offset{cross, main});
    position += childMain + between;
  }
}

// `extent` is passed on only when measuring along the flex; across it, the children are asked with
// no limit.
double RenderFlex::intrinsic(Axis measured, bool max, double extent) const {
  auto measure = [&](const RenderBox& child, double ext) {
    if (measured == Axis::horizontal)
      return max ? child.getMaxIntrinsicWidth(ext) : child.getMinIntrinsicWidth(ext);
    return max ? child.getMaxIntrinsicHeight(ext) : child.getMinIntrinsicHeight(ext);
  };
  if (measured != config_.direction) {
    // Across the flex: the largest child.
    double result = 0;
    for (RenderBox* child : children()) result = std::max(result, measure(*child, kInfinity));
    return result;
  }
  // Along the flex: the sum of the fixed children, plus the flexible ones at
  // the size that gives each its share.
  double fixed = 0, perFlex = 0;
  int totalFlex = 0;
  for (RenderBox* child : children()) {
    int flex = dataOf(*child).flex;
    double value = measure(*child, extent);
    if (flex > 0) {
      totalFlex += flex;
      // The neediest child sets the unit for all. If flex 1 needs 40 and flex 2 needs 100, perFlex
      // is 50 and the two take 150 together, which gives each at least what it asked for.
      perFlex = std::max(perFlex, value / flex);
    } else {
      fixed += value;
    }
  }
  return fixed + perFlex * totalFlex;
}

double RenderFlex::computeMinIntrinsicWidth(double height) const { return intrinsic(Axis::horizontal, false, height); }
double RenderFlex::computeMaxIntrinsicWidth(double height) const { return intrinsic(Axis::horizontal, true, height); }
double RenderFlex::computeMinIntrinsicHeight(double width) const { return intrinsic(Axis::vertical, false, width); }
double RenderFlex::computeMaxIntrinsicHeight(double width) const { return intrinsic(Axis::vertical, true, width); }

// A row reports the highest baseline among its children, a column that of the first child that has
// one. Children without a baseline are passed over, and if none has one the result is empty.
std::optional<double> RenderFlex::computeDistanceToActualBaseline(TextBaseline baseline) const {
  if (config_.direction == Axis::horizontal) {
    std::optional<double> result;
    for (RenderBox* child : children()) {
      if (auto d = child->getDistanceToActualBaseline(baseline)) {
        double value = *d + offsetOf(*child).dy;
        result = result ? std::min(*result, value) : value;
      }
    }
    return result;
  }
  for (RenderBox* child : children()) {
    if (auto d = child->getDistanceToActualBaseline(baseline)) return *d + offsetOf(*child).dy;
  }
  return std::nullopt;
}

}  // namespace ui
