/*
 * Gives the layers a viewport to convert document rectangles with, then pins widgets to the
 * rectangles that result.
 */
#include "workspace/arena/layers/layer_geometry.h"

#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "ui/widgets/stack_widgets.h"

namespace folivra {

PDFViewport* framedViewport(const Editor& editor) {
  // The cast yields null for a missing viewport as well as one of another type.
  auto* viewport = dynamic_cast<PDFViewport*>(editor.viewport());
  return viewport && viewport->didReceiveFirstFrame() ? viewport : nullptr;
}

ui::WidgetRef placed(const ui::Rect& rect, ui::WidgetRef child, ui::Key key) {
  // Fixing all four values overrides the child's own size.
  return ui::Positioned({.key = std::move(key),
                         .left = rect.left,
                         .top = rect.top,
                         .width = rect.width(),
                         .height = rect.height(),
                         .child = std::move(child)});
}

}  // namespace folivra
