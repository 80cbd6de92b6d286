/*
 * Sizes a box from its constraints alone, then has the delegate constrain and place the child.
 */
#include "ui/rendering/custom_layout.h"

namespace ui {

void RenderCustomSingleChildLayoutBox::setDelegate(SingleChildLayoutDelegate delegate) {
  delegate_ = std::move(delegate);
  markNeedsLayout();
}

void RenderCustomSingleChildLayoutBox::performLayout() {
  const BoxConstraints& c = constraints();
  // When the biggest size isn't finite, the smallest is used for both axes.
  setSize(c.biggest().isFinite() ? c.biggest() : c.smallest());
  if (!child()) return;
  child()->layout(delegate_.constraintsForChild ? delegate_.constraintsForChild(c) : c.loosen(), true);
  Offset position = delegate_.positionForChild ? delegate_.positionForChild(size(), child()->size()) : Offset{};
  child()->parentDataAs<BoxParentData>().offset = position;
}

}  // namespace ui
