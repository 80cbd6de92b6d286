#include "ui/rendering/viewport_reveal.h"

#include "ui/rendering/lazy_viewport.h"
#include "ui/rendering/single_child_viewport.h"

namespace ui {

std::optional<double> getOffsetToReveal(const RenderBox& target, double alignment) {
  if (!target.hasSize()) return std::nullopt;
  for (RenderObject* node = target.parent(); node; node = node->parent()) {
    Axis axis;
    const ViewportOffset* offset;
    if (auto* lazy = dynamic_cast<RenderLazyViewport*>(node)) {
      axis = lazy->axis();
      offset = lazy->offset().get();
    } else if (auto* single = dynamic_cast<RenderSingleChildViewport*>(node)) {
      axis = single->axis();
      offset = single->offset().get();
    } else {
      continue;
    }
    auto& viewport = static_cast<RenderBox&>(*node);
    Rect rect = target.boundsInAncestor(&viewport);
    bool vertical = axis == Axis::vertical;
    double leading = vertical ? rect.top : rect.left;
    double extent = vertical ? rect.height() : rect.width();
    double mainExtent = vertical ? viewport.size().height : viewport.size().width;
    double pixels = offset ? offset->pixels() : 0;
    return pixels + leading - alignment * (mainExtent - extent);
  }
  return std::nullopt;
}

}  // namespace ui
