#pragma once

#include <memory>

#include "ui/rendering/flex.h"
#include "ui/rendering/render_box.h"
#include "ui/rendering/viewport_offset.h"

namespace ui {

// Shows one child, as long as it likes along the axis, through a window the
// size of this box. Scrolling only repaints: the child keeps its layout.
class RenderSingleChildViewport : public RenderProxyBox {
 public:
  Axis axis() const { return axis_; }
  void setAxis(Axis axis);
  const std::shared_ptr<ViewportOffset>& offset() const { return offset_.get(); }
  void setOffset(std::shared_ptr<ViewportOffset> offset);
  void applyPaintTransform(const RenderObject& child, Matrix4& transform) const override;
  const char* debugName() const override { return "RenderSingleChildViewport"; }

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  Offset paintOffset() const;

  Axis axis_ = Axis::vertical;
  ViewportOffsetHolder offset_;
};

}  // namespace ui
