/*
 * Finds the nearest viewport around a box and the scroll offsets that line the box up with either
 * end of its window. The current scroll is added to the box's visible position, so the results are
 * absolute offsets. Nothing here scrolls; callers only get numbers.
 */
#include "ui/rendering/viewport_reveal.h"

#include <algorithm>

#include "ui/rendering/lazy_viewport.h"
#include "ui/rendering/single_child_viewport.h"

namespace ui {

double ViewportReveal::nearestOffsetShowing(double pixels) const {
  // A target longer than the window has a trailing offset above its leading one, so the bounds are
  // ordered first.
  return std::clamp(pixels, std::min(leadingOffset, trailingOffset), std::max(leadingOffset, trailingOffset));
}

std::optional<ViewportReveal> findViewportReveal(const RenderBox& target) {
  if (!target.hasSize()) return std::nullopt;
  for (RenderObject* node = target.parent(); node; node = node->parent()) {
    Axis axis;
    std::shared_ptr<ViewportOffset> offset;
    bool reverse = false;
    if (auto* lazy = dynamic_cast<RenderLazyViewport*>(node)) {
      axis = lazy->axis();
      offset = lazy->offset();
      reverse = lazy->reverse();
    } else if (auto* single = dynamic_cast<RenderSingleChildViewport*>(node)) {
      axis = single->axis();
      offset = single->offset();
    } else {
      continue;
    }
    auto& viewport = static_cast<RenderBox&>(*node);
    Rect rect = target.boundsInAncestor(&viewport);
    bool vertical = axis == Axis::vertical;
    double leading = vertical ? rect.top : rect.left;
    double extent = vertical ? rect.height() : rect.width();
    double mainExtent = vertical ? viewport.size().height : viewport.size().width;
    // Counted from the edge where the first child is.
    if (reverse) leading = mainExtent - leading - extent;
    // At scroll 0, a box 50 long that starts at 300 in a window of 400 gets leading 300 and
    // trailing -50.
    double pixels = offset ? offset->pixels() : 0;
    return ViewportReveal{.viewport = &viewport,
                          .offset = std::move(offset),
                          .leadingOffset = pixels + leading,
                          .trailingOffset = pixels + leading - (mainExtent - extent)};
  }
  return std::nullopt;
}

std::optional<double> getOffsetToReveal(const RenderBox& target, double alignment) {
  std::optional<ViewportReveal> reveal = findViewportReveal(target);
  if (!reveal) return std::nullopt;
  // Alignment 0 gives the leading offset and 1 the trailing one; the result is not held to the
  // scroll range.
  return reveal->leadingOffset + alignment * (reveal->trailingOffset - reveal->leadingOffset);
}

}  // namespace ui
