/*
 * Passes the window's logical size down the render tree as tight constraints and turns the root
 * layer's picture into an image.
 */
#include "ui/rendering/render_view.h"

namespace ui {

void RenderView::setConfiguration(const Configuration& configuration) {
  if (configuration == configuration_) return;
  configuration_ = configuration;
  markNeedsLayout();
}

void RenderView::prepareInitialFrame() { layout(BoxConstraints::tight(configuration_.size)); }

void RenderView::performLayout() {
  setSize(configuration_.size);
  if (child()) child()->layout(BoxConstraints::tight(configuration_.size));
}

HitTestResult RenderView::hitTestAt(Offset position) {
  HitTestResult result;
  hitTest(result, position);
  return result;
}

std::shared_ptr<const Picture> RenderView::currentFrame() {
  // A dirty boundary further down does not set this flag, so while the view itself is clean that
  // boundary's layer waits for flushPaint.
  if (needsPaint() || !layer()->picture()) PaintingContext::repaintBoundary(*this);
  return layer()->picture();
}

Image RenderView::toImage(Color background) {
  return currentFrame()->toImage(int(std::ceil(size().width)), int(std::ceil(size().height)),
                                 configuration_.devicePixelRatio, background);
}

}  // namespace ui
