/*
 * Carries stack settings from widgets to the render tree: Stack passes its config when its render
 * object is created and again on update, while Positioned writes its edges and sizes into the
 * child's parent data.
 */
#include "ui/widgets/stack_widgets.h"

namespace ui {

Stack::Stack(Args a)
    : MultiChildRenderObjectWidget(std::move(a.key), std::move(a.children)), config{a.alignment, a.fit, a.clip} {}

std::unique_ptr<RenderObject> Stack::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderStack>(config);
}

void Stack::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderStack&>(renderObject).setConfig(config);
}

Positioned::Positioned(Args a) : ParentDataWidget(std::move(a.key), std::move(a.child)), args(std::move(a)) {}

Positioned Positioned::fill(WidgetRef child) {
  return Positioned({.left = 0, .top = 0, .right = 0, .bottom = 0, .child = std::move(child)});
}

void Positioned::applyParentData(RenderObject& renderObject) const {
  // Parent data of another type is left alone. Unset values are copied too, so an edge dropped on
  // rebuild is cleared.
  if (auto* data = dynamic_cast<StackParentData*>(renderObject.parentData())) {
    data->left = args.left;
    data->top = args.top;
    data->right = args.right;
    data->bottom = args.bottom;
    data->width = args.width;
    data->height = args.height;
  }
}

}  // namespace ui
