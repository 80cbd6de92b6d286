/*
 * Fits sizes into constraints and derives new constraints from old ones, leaving the object it is
 * called on unchanged.
 */
#include "ui/rendering/box_constraints.h"

namespace ui {

Size BoxConstraints::constrainSizeAndAttemptToPreserveAspectRatio(Size s) const {
  if (isTight()) return smallest();
  // A side of zero gives no usable ratio to divide by.
  if (s.width <= 0 || s.height <= 0) return constrain(s);
  double width = s.width, height = s.height, ratio = width / height;
  // With no minimums, 200x100 in at most 100x40 becomes 100x50 here, then 80x40 below.
  if (width > maxWidth) {
    width = maxWidth;
    height = width / ratio;
  }
  if (height > maxHeight) {
    height = maxHeight;
    width = height * ratio;
  }
  if (width < minWidth) {
    width = minWidth;
    height = width / ratio;
  }
  if (height < minHeight) {
    height = minHeight;
    width = height * ratio;
  }
  // Raising one side to its minimum can push the other past its maximum; the bounds then win over
  // the ratio.
  return constrain({width, height});
}

BoxConstraints BoxConstraints::deflate(const EdgeInsets& e) const {
  double h = e.horizontal(), v = e.vertical();
  double minW = std::max(0.0, minWidth - h), minH = std::max(0.0, minHeight - v);
  // Insets larger than the space give 0 to 0, not a negative range.
  return {minW, std::max(minW, maxWidth - h), minH, std::max(minH, maxHeight - v)};
}

BoxConstraints BoxConstraints::enforce(const BoxConstraints& o) const {
  return {std::clamp(minWidth, o.minWidth, o.maxWidth), std::clamp(maxWidth, o.minWidth, o.maxWidth),
          std::clamp(minHeight, o.minHeight, o.maxHeight), std::clamp(maxHeight, o.minHeight, o.maxHeight)};
}

BoxConstraints BoxConstraints::tighten(std::optional<double> width, std::optional<double> height) const {
  BoxConstraints r = *this;
  if (width) r.minWidth = r.maxWidth = std::clamp(*width, minWidth, maxWidth);
  if (height) r.minHeight = r.maxHeight = std::clamp(*height, minHeight, maxHeight);
  return r;
}

}  // namespace ui
