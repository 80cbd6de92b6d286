/*
 * Joins viewports that build children on demand to the widget tree. The widgets copy their
 * settings onto a render viewport, and the element registers itself as that viewport's child
 * manager, so layout decides which indexes are built or dropped. One index runs through
 * everything: it keys the child map, is the child's slot and places its box in the viewport.
 * Keep-alive requests travel the other way, from a descendant up to the nearest lazy element,
 * which records them by that same index.
 */
#include "ui/widgets/lazy_viewport_widget.h"

#include <vector>

#include "ui/widgets/box_widgets.h"
#include "ui/widgets/text.h"

namespace ui {

std::unique_ptr<Element> LazyViewportWidget::createElement() const {
  return std::make_unique<LazyViewportElement>();
}

// Serves both creation and later updates, so an absent cache extent puts the default back instead
// of leaving the previous widget's value in force.
void LazyViewportWidget::updateCommon(RenderLazyViewport& viewport) const {
  viewport.setAxis(common.axis);
  viewport.setOffset(common.offset);
  viewport.setCacheExtent(common.cacheExtent.value_or(RenderLazyViewport::kDefaultCacheExtent));
  viewport.setAnchor(common.anchor);
  viewport.setReverse(common.reverse);
}

// --- LazyViewportElement ---

void LazyViewportElement::mount(Element* parent, int slot) {
  // The base mount goes first because viewport() dereferences the render object.
  RenderObjectElement::mount(parent, slot);
  viewport().setChildManager(this);
}

void LazyViewportElement::update(const WidgetRef& newWidget) {
  RenderObjectElement::update(newWidget);
  rebuildChildren();
}

void LazyViewportElement::performRebuild() {
  RenderObjectElement::performRebuild();
  rebuildChildren();
}

void LazyViewportElement::unmount() {
  // Unhooked while the render object is still there, so the viewport keeps no pointer to an
  // element that is going away.
  viewport().setChildManager(nullptr);
  RenderObjectElement::unmount();
}

void LazyViewportElement::visitChildren(const std::function<void(Element&)>& visitor) const {
  for (const auto& [index, child] : children_) visitor(*child);
}

// A negative itemCount counts as an empty list.
int LazyViewportElement::childCount() const { return std::max(0, lazyWidget().common.itemCount); }

WidgetRef LazyViewportElement::buildItem(int index) {
  const auto& common = lazyWidget().common;
  WidgetRef item = common.itemBuilder ? common.itemBuilder(*this, index) : nullptr;
  // A null item is returned bare: wrapped in a boundary it would look like a real child to the
  // callers, which drop the entry on null.
  if (!item || !common.addRepaintBoundaries) return item;
  return RepaintBoundary({.child = item});
}

void LazyViewportElement::inBuildScope(const std::function<void()>& work) {
  if (owner())
    owner()->buildScope(work);
  else
    work();
}

// Works from a copy of the indexes because the loop erases from children_. If the count shrinks
// from 10 to 6 while 4 to 7 are built, 4 and 5 are rebuilt, and 6 and 7 get a null widget and lose
// both their entry and their keep-alive mark.
void LazyViewportElement::rebuildChildren() {
  std::vector<int> built;
  for (const auto& [index, child] : children_) built.push_back(index);
  int count = childCount();
  inBuildScope([&] {
    for (int index : built) {
      auto& child = children_[index];
      updateChild(child, index < count ? buildItem(index) : nullptr, index);
      if (!child) {
        children_.erase(index);
        keptAlive_.erase(index);
      }
    }
  });
  viewport().markNeedsLayout();
}

void LazyViewportElement::createChild(int index) {
  inBuildScope([&] {
    // Indexing makes an empty entry for updateChild to fill. It is erased again when nothing was
    // built, since visitChildren dereferences each entry.
    auto& child = children_[index];
    updateChild(child, buildItem(index), index);
    if (!child) children_.erase(index);
  });
}

void LazyViewportElement::removeChild(int index) {
  auto it = children_.find(index);
  if (it == children_.end()) return;
  inBuildScope([&] {
    // Taken out of the map before teardown, so visitChildren no longer reaches a child that is
    // being unmounted.
    std::unique_ptr<Element> child = std::move(it->second);
    children_.erase(it);
    updateChild(child, nullptr, index);
  });
  keptAlive_.erase(index);
}

void LazyViewportElement::didFinishLayout(int firstIndex, int lastIndex) {
  if (const auto& callback = lazyWidget().common.onDidFinishLayout) callback(firstIndex, lastIndex);
}

// Repeating the current state does nothing. With 5 and 9 as first and last index, child 2 letting
// go asks for a layout, while child 7 does not.
void LazyViewportElement::setKeepAlive(int index, bool keepAlive) {
  bool was = keptAlive_.contains(index);
  if (was == keepAlive) return;
  if (keepAlive)
    keptAlive_.insert(index);
  else
    keptAlive_.erase(index);
  // A child let go while off screen is dropped at the next layout.
  if (!keepAlive && (index < viewport().firstIndex() || index > viewport().lastIndex()))
    viewport().markNeedsLayout();
}

void LazyViewportElement::insertRenderObjectChild(RenderObject& child, int slot) {
  viewport().insertChild(static_cast<RenderBox&>(child), slot);
}

void LazyViewportElement::removeRenderObjectChild(RenderObject&, int slot) { viewport().removeChild(slot); }

// --- List and grid ---

ListViewport::ListViewport(Args a)
    : LazyViewportWidget(std::move(a.key), std::move(a.common)),
      itemExtent(a.itemExtent),
      centerIndex(a.centerIndex) {}

std::unique_ptr<RenderObject> ListViewport::createRenderObject(BuildContext& context) const {
  auto viewport = std::make_unique<RenderListViewport>();
  // Creation reuses the update path, so a setting added there also reaches new viewports.
  updateRenderObject(context, *viewport);
  return viewport;
}

void ListViewport::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& viewport = static_cast<RenderListViewport&>(renderObject);
  updateCommon(viewport);
  viewport.setItemExtent(itemExtent);
  viewport.setCenterIndex(centerIndex);
}

GridViewport::GridViewport(Args a)
    : LazyViewportWidget(std::move(a.key), std::move(a.common)),
      layout(a.layout),
      textDirection(a.textDirection) {}

std::unique_ptr<RenderObject> GridViewport::createRenderObject(BuildContext& context) const {
  auto viewport = std::make_unique<RenderGridViewport>();
  updateRenderObject(context, *viewport);
  return viewport;
}

void GridViewport::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& viewport = static_cast<RenderGridViewport&>(renderObject);
  updateCommon(viewport);
  viewport.setGridLayout(layout);
  viewport.setTextDirection(textDirection ? *textDirection : Directionality::of(context));
}

// --- KeepAlive ---

namespace {

// Passes the widget's flag to the enclosing lazy element on mount and on update, and withdraws it
// on unmount.
class KeepAliveElement : public ProxyElement {
 public:
  void mount(Element* parent, int slot) override {
    ProxyElement::mount(parent, slot);
    report(static_cast<const KeepAlive&>(widget()).keepAlive);
  }
  void update(const WidgetRef& newWidget) override {
    ProxyElement::update(newWidget);
    report(static_cast<const KeepAlive&>(widget()).keepAlive);
  }
  void unmount() override {
    // Withdrawn before the base unmount, while the ancestors can still be walked; otherwise the
    // mark could outlive this element.
    report(false);
    ProxyElement::unmount();
  }

 private:
  // The lazy viewport's child that holds this element is the one kept.
  void report(bool keepAlive) {
    // Trails one step behind the walk, so on reaching the lazy element it is that element's direct
    // child, whose slot is the item index. With a RepaintBoundary in slot 4 around this element, 4
    // is reported, not this element's own slot.
    const Element* below = this;
    visitAncestorElements([&](Element& ancestor) {
      if (auto* lazy = dynamic_cast<LazyViewportElement*>(&ancestor)) {
        lazy->setKeepAlive(below->slot(), keepAlive);
        // Stops at the nearest lazy element, so an outer list around a nested one is not told.
        return false;
      }
      below = &ancestor;
      return true;
    });
  }
};

}  // namespace

std::unique_ptr<Element> KeepAlive::createElement() const { return std::make_unique<KeepAliveElement>(); }

}  // namespace ui
