#pragma once

#include <functional>

#include "ui/rendering/render_box.h"

namespace ui {

// How a custom single-child layout sizes and places its child: popups and
// tooltips placed next to an anchor.
struct SingleChildLayoutDelegate {
  // The child's constraints from the box's; loosened when not given.
  std::function<BoxConstraints(const BoxConstraints& constraints)> constraintsForChild;
  // Where the child goes, given the box's size and the child's.
  std::function<Offset(Size size, Size childSize)> positionForChild;
};

// Takes the biggest size its constraints allow and lets a delegate lay out
// and place the child.
class RenderCustomSingleChildLayoutBox : public RenderProxyBox {
 public:
  explicit RenderCustomSingleChildLayoutBox(SingleChildLayoutDelegate delegate) : delegate_(std::move(delegate)) {}
  // Delegates are functions, never equal: a new one always lays out again.
  void setDelegate(SingleChildLayoutDelegate delegate);
  const char* debugName() const override { return "RenderCustomSingleChildLayoutBox"; }

 protected:
  void performLayout() override;

 private:
  SingleChildLayoutDelegate delegate_;
};

}  // namespace ui
