/*
 * Builds the list, grid and single-child scroll views from a Scrollable whose viewportBuilder ties
 * a viewport to the ScrollPosition it is handed. The list and grid share lazyScrollView, which
 * fills in the common configuration and leaves the rest to a callback. The single-child view uses
 * a render object widget of its own, which passes the axis and position on to its viewport.
 */
#include "ui/widgets/scroll_view.h"

#include "ui/rendering/single_child_viewport.h"

namespace ui {

namespace {

// The builder of a view given fixed children.
IndexedWidgetBuilder builderOf(const IndexedWidgetBuilder& builder, const Widgets& children) {
  // An explicit builder wins over fixed children; with neither, the empty builder is passed on.
  if (builder || children.empty()) return builder;
  // The children are captured by value, so the builder can outlive the arguments it came from. The
  // index has to stay below the count that countOf gives.
  return [children](BuildContext&, int index) { return children[index]; };
}

int countOf(int itemCount, const IndexedWidgetBuilder& builder, const Widgets& children) {
  // Tests the same condition as builderOf, so that count and builder come from the same source.
  // Three children without a builder count as 3 whatever itemCount says; with a builder, itemCount
  // is used.
  return builder || children.empty() ? itemCount : int(children.size());
}

// A scrollable around a lazy viewport made by `makeViewport` from the
// view's arguments and the common part of a lazy viewport's configuration.
template <class Args, class MakeViewport>
WidgetRef lazyScrollView(const Args& args, MakeViewport makeViewport) {
  return Scrollable({
      .axis = args.scrollDirection,
      .controller = args.controller,
      .physics = args.physics,
      .viewportBuilder =
          [args, makeViewport](BuildContext&, const std::shared_ptr<ScrollPosition>& position) {
            // This builder holds copies of args and makeViewport, because it may run after
            // lazyScrollView has returned and its reference parameter is gone.
            return makeViewport(args,
                                LazyViewportWidget::Common{
                                    .axis = args.scrollDirection,
                                    .offset = position,
                                    .itemCount = countOf(args.itemCount, args.itemBuilder, args.children),
                                    .itemBuilder = builderOf(args.itemBuilder, args.children),
                                    .cacheExtent = args.cacheExtent,
                                    .onDidFinishLayout = args.onDidFinishLayout});
          },
  });
}

}  // namespace

// The base class is initialized before the member, so the key is copied out before the arguments
// are moved.
ListView::ListView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef ListView::build(BuildContext&) const {
  return lazyScrollView(args, [](const Args& args, LazyViewportWidget::Common common) -> WidgetRef {
    // Anchor and reverse are set here and not in lazyScrollView, because that template also serves
    // the grid, which doesn't pass them.
    common.anchor = args.anchor;
    common.reverse = args.reverse;
    return ListViewport(
        {.common = std::move(common), .itemExtent = args.itemExtent, .centerIndex = args.centerIndex});
  });
}

GridView::GridView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef GridView::build(BuildContext&) const {
  return lazyScrollView(args, [](const Args& args, LazyViewportWidget::Common common) -> WidgetRef {
    // The common part keeps its default anchor and reverse; the grid adds only its layout and text
    // direction.
    return GridViewport({.common = std::move(common),
                         .layout = {.crossAxisCount = args.crossAxisCount,
                                    .maxCrossAxisExtent = args.maxCrossAxisExtent,
                                    .mainAxisSpacing = args.mainAxisSpacing,
                                    .crossAxisSpacing = args.crossAxisSpacing,
                                    .childAspectRatio = args.childAspectRatio,
                                    .mainAxisExtent = args.mainAxisExtent},
                         .textDirection = args.textDirection});
  });
}

SingleChildScrollView::SingleChildScrollView(Args a) : StatelessWidget(a.key), args(std::move(a)) {}

WidgetRef SingleChildScrollView::build(BuildContext&) const {
  // Bypasses lazyScrollView, as a single child needs no item count, builder or cache extent. Only
  // the axis and the child are captured, not the whole arguments.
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
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      axis(a.axis),
      offset(std::move(a.offset)) {}

std::unique_ptr<RenderObject> SingleChildViewport::createRenderObject(BuildContext& context) const {
  auto viewport = std::make_unique<RenderSingleChildViewport>();
  // A new render object is configured through the update path, so a property added there also
  // applies at creation.
  updateRenderObject(context, *viewport);
  return viewport;
}

void SingleChildViewport::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  // The unchecked cast relies on createRenderObject making this very type; a subclass that creates
  // another kind must override both methods.
  auto& viewport = static_cast<RenderSingleChildViewport&>(renderObject);
  viewport.setAxis(axis);
  // The viewport gets the same shared position that the Scrollable handed to the builder, so
  // scrolling and layout work on one object.
  viewport.setOffset(offset);
}

}  // namespace ui
