/*
 * Ties elements to the render tree. On mount an element creates its render object and hands it to
 * the nearest render object element above; on update it passes the new widget's values to that
 * same object. An element with one child puts it in a proxy box, while one with many matches old
 * elements to new widgets and then sets the container's order in one go. Parent data widgets in
 * between write to the render object below them, both when it attaches and when they change.
 */
#include "ui/widgets/render_object_widget.h"

#include <map>

#include "ui/rendering/render_box.h"

namespace ui {

std::unique_ptr<Element> LeafRenderObjectWidget::createElement() const {
  return std::make_unique<LeafRenderObjectElement>();
}
std::unique_ptr<Element> SingleChildRenderObjectWidget::createElement() const {
  return std::make_unique<SingleChildRenderObjectElement>();
}
std::unique_ptr<Element> MultiChildRenderObjectWidget::createElement() const {
  return std::make_unique<MultiChildRenderObjectElement>();
}
std::unique_ptr<Element> ParentDataWidget::createElement() const { return std::make_unique<ParentDataElement>(); }

void RenderObjectElement::mount(Element* parent, int slot) {
  Element::mount(parent, slot);
  // The render object has to exist before attachRenderObject passes it to the ancestor.
  renderObject_ = renderWidget().createRenderObject(*this);
  attachRenderObject(slot);
  dirty_ = false;
}

void RenderObjectElement::update(const WidgetRef& newWidget) {
  // The base update goes first, so that renderWidget() below gives the new widget.
  Element::update(newWidget);
  renderWidget().updateRenderObject(*this, *renderObject_);
  dirty_ = false;
}

void RenderObjectElement::performRebuild() {
  renderWidget().updateRenderObject(*this, *renderObject_);
  dirty_ = false;
}

void RenderObjectElement::attachRenderObject(int slot) {
  setSlot(slot);
  ancestor_ = nullptr;
  // Elements without a render object of their own are passed over; the walk ends at the first one
  // that has one.
  visitAncestorElements([this](Element& e) {
    if (auto* r = dynamic_cast<RenderObjectElement*>(&e)) {
      ancestor_ = r;
      return false;
    }
    return true;
  });
  // With no such ancestor the render object is inserted nowhere, but parent data is still applied.
  if (ancestor_) ancestor_->insertRenderObjectChild(*renderObject_, slot);
  applyParentData();
}

void RenderObjectElement::detachRenderObject() {
  if (ancestor_) ancestor_->removeRenderObjectChild(*renderObject_, slot());
  // Forgetting the ancestor makes a second detach do nothing.
  ancestor_ = nullptr;
}

void RenderObjectElement::updateSlot(int slot) {
  int old = this->slot();
  setSlot(slot);
  if (ancestor_ && old != slot) ancestor_->moveRenderObjectChild(*renderObject_, old, slot);
}

void RenderObjectElement::applyParentData() {
  // Parent data widgets sit between this element and its render ancestor.
  visitAncestorElements([this](Element& e) {
    // Parent data widgets beyond the render ancestor are meant for that ancestor, not for this
    // object.
    if (&e == ancestor_) return false;
    if (auto* data = dynamic_cast<const ParentDataWidget*>(&e.widget())) data->applyParentData(*renderObject_);
    return true;
  });
}

void ParentDataElement::updated(const ProxyWidget&) {
  // Reapply to the render object below, whose parent lays out again.
  Element* e = child();
  // Goes down through elements that have no render object until one does. If the chain ends first,
  // there is nothing to apply yet; the data is applied when a render object attaches.
  while (e && !e->renderObject()) {
    Element* next = nullptr;
    e->visitChildren([&](Element& c) { next = &c; });
    e = next;
  }
  if (!e) return;
  RenderObject* ro = e->renderObject();
  static_cast<const ParentDataWidget&>(widget()).applyParentData(*ro);
  // Parent data is read by the parent when it places its children, so the parent is marked, not
  // the object itself.
  if (ro->parent()) ro->parent()->markNeedsLayout();
}

// --- One child ---

void SingleChildRenderObjectElement::mount(Element* parent, int slot) {
  RenderObjectElement::mount(parent, slot);
  // The child comes after this element's own render object is in place, since it inserts itself
  // into that object.
  updateChildWidget();
}

void SingleChildRenderObjectElement::update(const WidgetRef& newWidget) {
  RenderObjectElement::update(newWidget);
  updateChildWidget();
}

void SingleChildRenderObjectElement::insertRenderObjectChild(RenderObject& child, int) {
  if (auto* proxy = dynamic_cast<RenderProxyBox*>(renderObject())) proxy->setChild(dynamic_cast<RenderBox*>(&child));
}

void SingleChildRenderObjectElement::removeRenderObjectChild(RenderObject& child, int) {
  auto* proxy = dynamic_cast<RenderProxyBox*>(renderObject());
  // Compares first, so that removing an old child does not clear a new one that has already taken
  // its place.
  if (proxy && proxy->child() == &child) proxy->setChild(nullptr);
}

// --- Many children ---

void MultiChildRenderObjectElement::mount(Element* parent, int slot) {
  RenderObjectElement::mount(parent, slot);
  updateChildren(static_cast<const MultiChildRenderObjectWidget&>(widget()).children);
}

void MultiChildRenderObjectElement::update(const WidgetRef& newWidget) {
  RenderObjectElement::update(newWidget);
  updateChildren(static_cast<const MultiChildRenderObjectWidget&>(widget()).children);
}

// Works in three steps: match old elements to the new widgets, update or create each child in
// order, then give the container the final list of boxes. Reused elements keep their state.
void MultiChildRenderObjectElement::updateChildren(const Widgets& widgets) {
  // Keyed children find their old element by key anywhere in the list;
  // unkeyed ones take the old unkeyed elements in order.
  std::vector<std::unique_ptr<Element>> old = std::move(children_);
  children_.clear();
  std::vector<size_t> unkeyed;
  std::multimap<size_t, size_t> keyed;  // key hash → old index
  for (size_t i = 0; i < old.size(); ++i) {
    const Key& key = old[i]->widget().key;
    if (key) keyed.emplace(key.hash(), i);
    else unkeyed.push_back(i);
  }
  size_t nextUnkeyed = 0;
  std::vector<std::unique_ptr<Element>> matched(widgets.size());
  for (size_t i = 0; i < widgets.size(); ++i) {
    if (!widgets[i]) continue;
    const Widget& w = *widgets[i];
    if (w.key) {
      // Different keys can share a hash, so canUpdate has the last word. An element already taken
      // is null in `old`, so a repeated key cannot claim it twice.
      auto [from, to] = keyed.equal_range(w.key.hash());
      for (auto it = from; it != to; ++it) {
        if (old[it->second] && canUpdate(old[it->second]->widget(), w)) {
          matched[i] = std::move(old[it->second]);
          break;
        }
      }
    } else {
      while (nextUnkeyed < unkeyed.size() && !old[unkeyed[nextUnkeyed]]) ++nextUnkeyed;
      // The index moves on only after a match. With old [Text, Box] and new [Icon, Text, Box],
      // Icon finds nothing and the other two still get their old elements.
      if (nextUnkeyed < unkeyed.size() && canUpdate(old[unkeyed[nextUnkeyed]]->widget(), w)) {
        matched[i] = std::move(old[unkeyed[nextUnkeyed++]]);
      }
    }
  }
  // Matched elements were moved out and are null here; those that remain have no widget any more.
  for (auto& unused : old) {
    if (unused) deactivateChild(std::move(unused));
  }

  // While set, slot changes of the children do not move boxes one by one; setChildren below puts
  // them all in order.
  syncing_ = true;
  int slot = 0;
  for (size_t i = 0; i < widgets.size(); ++i) {
    if (!widgets[i]) continue;
    // Null widgets take no slot: [a, null, b] gets slots 0 and 1. An empty `matched` entry is
    // filled with a new element.
    updateChild(matched[i], widgets[i], slot++);
    children_.push_back(std::move(matched[i]));
  }
  syncing_ = false;

  std::vector<RenderBox*> boxes;
  for (const auto& child : children_) {
    // The box may lie deeper than the child element itself; a child without a box adds nothing to
    // the list.
    if (auto* box = dynamic_cast<RenderBox*>(child->findRenderObject())) boxes.push_back(box);
  }
  if (auto* container = dynamic_cast<RenderBoxContainer*>(renderObject())) container->setChildren(std::move(boxes));
}

void MultiChildRenderObjectElement::insertRenderObjectChild(RenderObject& child, int slot) {
  auto* container = dynamic_cast<RenderBoxContainer*>(renderObject());
  auto* box = dynamic_cast<RenderBox*>(&child);
  // A negative slot would turn into a huge index as size_t, so it is raised to 0.
  if (container && box) container->insert(*box, size_t(std::max(0, slot)));
}

void MultiChildRenderObjectElement::moveRenderObjectChild(RenderObject& child, int, int newSlot) {
  if (syncing_) return;  // the order is set once the children are in place
  auto* container = dynamic_cast<RenderBoxContainer*>(renderObject());
  auto* box = dynamic_cast<RenderBox*>(&child);
  if (!container || !box) return;
  // Removed first, so newSlot counts positions without this box: moving a to 2 in [a, b, c] leaves
  // [b, c] and then gives [b, c, a].
  container->remove(*box);
  container->insert(*box, size_t(std::max(0, newSlot)));
}

void MultiChildRenderObjectElement::removeRenderObjectChild(RenderObject& child, int) {
  auto* container = dynamic_cast<RenderBoxContainer*>(renderObject());
  auto* box = dynamic_cast<RenderBox*>(&child);
  if (container && box) container->remove(*box);
}

}  // namespace ui
