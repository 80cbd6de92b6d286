#include "ui/widgets/scroll_view.h"

#include "ui/rendering/single_child_viewport.h"

namespace ui {

namespace {

// The builder of a view given fixed children.
IndexedWidgetBuilder builderOf(const IndexedWidgetBuilder& builder, const Widgets& children) {
  if (builder || children.empty()) return builder;
  return [children](BuildContext&, int index) { return children[index]; };
}

int countOf(int itemCount, const IndexedWidgetBuilder& builder, const Widgets& children) {
  return builder || children.empty() ? itemCount : int(children.size());
}

}  // namespace

ListView::ListView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef ListView::build(BuildContext&) const {
  return Scrollable({
      .axis = args.scrollDirection,
      .controller = args.controller,
      .physics = args.physics,
      .viewportBuilder = [args = args](BuildContext&, const std::shared_ptr<ScrollPosition>& position) -> WidgetRef {
        return ListViewport({.common = {.axis = args.scrollDirection,
                                        .offset = position,
                                        .itemCount = countOf(args.itemCount, args.itemBuilder, args.children),
                                        .itemBuilder = builderOf(args.itemBuilder, args.children),
                                        .cacheExtent = args.cacheExtent,
                                        .onDidFinishLayout = args.onDidFinishLayout},
                             .itemExtent = args.itemExtent});
      },
  });
}

GridView::GridView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef GridView::build(BuildContext&) const {
  return Scrollable({
      .axis = args.scrollDirection,
      .controller = args.controller,
      .physics = args.physics,
      .viewportBuilder = [args = args](BuildContext&, const std::shared_ptr<ScrollPosition>& position) -> WidgetRef {
        return GridViewport({.common = {.axis = args.scrollDirection,
                                        .offset = position,
                                        .itemCount = countOf(args.itemCount, args.itemBuilder, args.children),
                                        .itemBuilder = builderOf(args.itemBuilder, args.children),
                                        .cacheExtent = args.cacheExtent,
                                        .onDidFinishLayout = args.onDidFinishLayout},
                             .layout = {.crossAxisCount = args.crossAxisCount,
                                        .maxCrossAxisExtent = args.maxCrossAxisExtent,
                                        .mainAxisSpacing = args.mainAxisSpacing,
                                        .crossAxisSpacing = args.crossAxisSpacing,
                                        .childAspectRatio = args.childAspectRatio,
                                        .mainAxisExtent = args.mainAxisExtent}});
      },
  });
}

SingleChildScrollView::SingleChildScrollView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef SingleChildScrollView::build(BuildContext&) const {
  return Scrollable({
      .axis = args.scrollDirection,
      .controller = args.controller,
      .physics = args.physics,
      .viewportBuilder = [axis = args.scrollDirection, child = args.child](
                             BuildContext&, const std::shared_ptr<ScrollPosition>& position) -> WidgetRef {
        return SingleChildViewport({.axis = axis, .offset = position, .child = child});
      },
  });
}

SingleChildViewport::SingleChildViewport(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), axis(a.axis), offset(std::move(a.offset)) {}

std::unique_ptr<RenderObject> SingleChildViewport::createRenderObject(BuildContext& context) const {
  auto viewport = std::make_unique<RenderSingleChildViewport>();
  updateRenderObject(context, *viewport);
  return viewport;
}

void SingleChildViewport::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& viewport = static_cast<RenderSingleChildViewport&>(renderObject);
  viewport.setAxis(axis);
  viewport.setOffset(offset);
}

}  // namespace ui
