/*
 * Builds the widgets that lay children out in a line and those that share out its free space. Row
 * and Column only fix the axis of a Flex, which passes its settings to a RenderFlex on creation
 * and on each update. Flexible and its kin reach that layout through the child's parent data.
 */
#include "ui/widgets/flex_widgets.h"

#include "ui/widgets/box_widgets.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {
Flex::Args lineArgs(Axis direction, LineArgs a) {
  return {.key = std::move(a.key),
          .direction = direction,
          .mainAxisAlignment = a.mainAxisAlignment,
          .mainAxisSize = a.mainAxisSize,
          .crossAxisAlignment = a.crossAxisAlignment,
          .textDirection = a.textDirection,
          .textBaseline = a.textBaseline,
          .children = std::move(a.children)};
}
}  // namespace

// The base takes the key and children before `args` is initialised, so read only the remaining
// settings from `args`.
Flex::Flex(Args a) : MultiChildRenderObjectWidget(std::move(a.key), std::move(a.children)), args(std::move(a)) {}

RenderFlex::Config Flex::config(BuildContext& context) const {
  // An explicit direction wins; the ambient one is looked up only when none is set.
  TextDirection direction = args.textDirection ? *args.textDirection : Directionality::of(context);
  return {args.direction, args.mainAxisAlignment, args.mainAxisSize, args.crossAxisAlignment, direction, args.textBaseline};
}

std::unique_ptr<RenderObject> Flex::createRenderObject(BuildContext& context) const {
  return std::make_unique<RenderFlex>(config(context));
}

void Flex::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderFlex&>(renderObject).setConfig(config(context));
}

Row::Row(Args a) : Flex(lineArgs(Axis::horizontal, std::move(a))) {}
Column::Column(Args a) : Flex(lineArgs(Axis::vertical, std::move(a))) {}

Flexible::Flexible(Args a) : ParentDataWidget(std::move(a.key), std::move(a.child)), flex(a.flex), fit(a.fit) {}

void Flexible::applyParentData(RenderObject& renderObject) const {
  // Parent data of another type is left alone, so under a parent that is not a flex this has no
  // effect.
  if (auto* data = dynamic_cast<FlexParentData*>(renderObject.parentData())) {
    data->flex = flex;
    data->fit = fit;
  }
}

Expanded::Expanded(Args a)
    : Flexible({.key = std::move(a.key), .flex = a.flex, .fit = FlexFit::tight, .child = std::move(a.child)}) {}

Spacer::Spacer() : Spacer(Args{}) {}
Spacer::Spacer(Args a) : StatelessWidget(std::move(a.key)), flex(a.flex) {}

WidgetRef Spacer::build(BuildContext&) const {
  // Expanded's tight fit stretches the empty box over its share.
  return Expanded({.flex = flex, .child = SizedBox::shrink()});
}

}  // namespace ui
