/*
 * Keeps the tree of elements in step with the widgets that describe it. Marking an element dirty
 * queues it with the BuildOwner, whose buildScope rebuilds the queue from the shallowest down; a
 * component's rebuild makes a child widget, and updateChild decides whether the child element
 * stays, is updated or is replaced. Inherited widgets are found through a map handed down at
 * mounting. Elements point to each other with plain pointers, so they must be unmounted before
 * they are destroyed.
 */
#include "ui/widgets/framework.h"

#include <algorithm>
#include <stdexcept>

#include "ui/foundation/error_reporter.h"
#include "ui/rendering/render_box.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

Size BuildContext::size() const {
  auto* box = dynamic_cast<RenderBox*>(findRenderObject());
  return box && box->hasSize() ? box->size() : Size{};
}

// --- Keys ---

GlobalKey::GlobalKey() : Key(std::make_shared<const GlobalImpl>()) {}

Element* GlobalKey::currentElement() const { return global()->element; }
BuildContext* GlobalKey::currentContext() const { return global()->element; }
const Widget* GlobalKey::currentWidget() const {
  Element* e = currentElement();
  return e ? &e->widget() : nullptr;
}

std::optional<Rect> GlobalKey::rect() const {
  Element* e = currentElement();
  auto* box = e ? dynamic_cast<RenderBox*>(e->findRenderObject()) : nullptr;
  if (!box || !box->hasSize() || !box->attached()) return std::nullopt;
  return box->boundsInAncestor();
}

// --- Element ---

Element::~Element() = default;

// Needs widget_ to be set and the parent to be mounted, since the owner and the inherited map come
// from it. The map is shared with the parent, not copied.
void Element::mount(Element* parent, int slot) {
  parent_ = parent;
  slot_ = slot;
  depth_ = parent ? parent->depth_ + 1 : 0;
  if (parent) {
    owner_ = parent->owner_;
    inherited_ = parent->inherited_;
  }
  active_ = true;
  if (Key::GlobalImpl* global = widget_->key.global()) {
    // A key used twice keeps its first element; the second place works without it.
    if (global->element && global->element != this) {
      reportError(std::make_exception_ptr(std::logic_error("a global key is used by two widgets at once")),
                  "widgets");
    } else {
      global->element = this;
    }
  }
}

void Element::update(const WidgetRef& newWidget) { widget_ = newWidget; }

// Removes the pointers to this element held by its global key, by inherited elements and by the
// dirty list. The key is cleared only if it names this element, as a second user never held it.
void Element::unmount() {
  if (Key::GlobalImpl* global = widget_->key.global(); global && global->element == this) global->element = nullptr;
  for (InheritedElement* dependency : dependencies_) dependency->removeDependent(*this);
  dependencies_.clear();
  if (owner_) owner_->forget(*this);
  active_ = false;
}

void Element::unmountTree() {
  visitChildren([](Element& child) { child.unmountTree(); });
  unmount();
}

void Element::didChangeDependencies() { markNeedsBuild(); }

// dirty_ starts true and stays so until a component's build returns, so a call during the
// element's own build changes nothing.
void Element::markNeedsBuild() {
  if (!active_ || dirty_) return;
  dirty_ = true;
  if (owner_) owner_->scheduleBuildFor(*this);
}

void Element::rebuild() {
  if (!active_ || !dirty_) return;
  performRebuild();
}

RenderObject* Element::findRenderObject() const {
  if (RenderObject* own = renderObject()) return own;
  RenderObject* found = nullptr;
  visitChildren([&](Element& child) {
    if (!found) found = child.findRenderObject();
  });
  return found;
}

void Element::dispatchNotification(const Notification& notification) const {
  visitAncestorElements([&](Element& e) {
    auto* listener = dynamic_cast<NotificationListenerElement*>(&e);
    return !(listener && listener->handle(notification));
  });
}

void Element::visitAncestorElements(const std::function<bool(Element&)>& visitor) const {
  for (Element* e = parent_; e; e = e->parent_) {
    if (!visitor(*e)) return;
  }
}

void Element::attachRenderObject(int slot) {
  slot_ = slot;
  visitChildren([slot](Element& child) { child.attachRenderObject(slot); });
}

void Element::detachRenderObject() {
  visitChildren([](Element& child) { child.detachRenderObject(); });
}

void Element::updateChild(std::unique_ptr<Element>& child, const WidgetRef& newWidget, int slot) {
  if (!newWidget) {
    if (child) deactivateChild(std::move(child));
    return;
  }
  if (child) {
    // The same widget object leaves the subtree alone. Otherwise an equal type and key keep the
    // element, and with it any state.
    if (child->widget_ == newWidget || canUpdate(child->widget(), *newWidget)) {
      if (child->slot_ != slot) child->updateSlot(slot);
      if (!(child->widget_ == newWidget)) child->update(newWidget);
      return;
    }
    // The old child goes before the new one mounts. If both use one global key with different
    // widget types, the opposite order would find the key still taken and report it.
    deactivateChild(std::move(child));
  }
  child = inflateWidget(newWidget, slot);
}

std::unique_ptr<Element> Element::inflateWidget(const WidgetRef& widget, int slot) {
  std::unique_ptr<Element> element = widget->createElement();
  element->widget_ = widget;
  element->mount(this, slot);
  return element;
}

// Render objects are detached while the elements are still mounted. The subtree is destroyed when
// `child` goes out of scope; nothing is kept for reuse.
void Element::deactivateChild(std::unique_ptr<Element> child) {
  child->detachRenderObject();
  child->unmountTree();
}

InheritedElement* Element::findInherited(std::type_index type) const {
  if (!inherited_) return nullptr;
  auto it = inherited_->find(type);
  return it == inherited_->end() ? nullptr : it->second;
}

// Recorded on both sides, so that whichever element unmounts first can remove itself from the
// other.
InheritedElement* Element::dependOnInherited(std::type_index type) {
  InheritedElement* element = findInherited(type);
  if (element) {
    dependencies_.insert(element);
    element->addDependent(*this);
  }
  return element;
}

// --- BuildOwner ---

void BuildOwner::scheduleBuildFor(Element& element) {
  if (element.inDirtyList_) return;
  element.inDirtyList_ = true;
  dirty_.push_back(&element);
  needsSorting_ = true;
  if (onBuildScheduled_) onBuildScheduled_();
}

void BuildOwner::forget(Element& element) {
  if (!element.inDirtyList_) return;
  // Set to null, not erased: buildScope walks the list by index, and erasing would shift the
  // entries it has yet to reach.
  std::replace(dirty_.begin(), dirty_.end(), &element, (Element*)nullptr);
  element.inDirtyList_ = false;
}

void BuildOwner::buildScope(const std::function<void()>& callback) {
  if (callback) callback();
  // Elements dirtied while building join the list; the rest is kept in depth
  // order. A scope opened inside another (a builder laid out while the outer
  // one builds) works through the same list from the same place, so that
  // what is dirtied after it returns is still built by the outer one.
  while (nextDirty_ < dirty_.size()) {
    if (needsSorting_) {
      // Only the part not yet built is sorted, null entries first. With nextDirty_ at 1 and depths
      // 5, 2, 3 from there on, the order becomes 2, 3, 5. Parents come first because rebuilding
      // one may update or unmount a child later in the list, which then needs no build of its own.
      std::stable_sort(dirty_.begin() + long(nextDirty_), dirty_.end(), [](Element* a, Element* b) {
        if (!a || !b) return a && !b;
        return a->depth() < b->depth();
      });
      needsSorting_ = false;
    }
    Element* element = dirty_[nextDirty_];
    // Cleared before the rebuild, because forget() skips an element whose inDirtyList_ is false
    // and would leave this pointer behind.
    dirty_[nextDirty_++] = nullptr;
    if (!element) continue;
    element->inDirtyList_ = false;
    if (element->dirty()) ++buildCount_;
    element->rebuild();
  }
  dirty_.clear();
  nextDirty_ = 0;
  needsSorting_ = false;
}

// --- Components ---

namespace {
// Stands in for a build that returned nothing, so every child place keeps
// exactly one render object.
class EmptyBox : public LeafRenderObjectWidget {
 public:
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override {
    return std::make_unique<RenderProxyBox>();
  }
};
}  // namespace

void ComponentElement::mount(Element* parent, int slot) {
  Element::mount(parent, slot);
  dirty_ = true;
  rebuild();
}

void ComponentElement::performRebuild() {
  WidgetRef built = build();
  if (!built) {
    static const WidgetRef empty = EmptyBox();
    built = empty;
  }
  // Cleared after build() but before the child is updated, so that a mark made while the child
  // builds queues this element again.
  dirty_ = false;
  updateChild(child_, built, slot());
}

std::unique_ptr<Element> StatelessWidget::createElement() const { return std::make_unique<StatelessElement>(); }
std::unique_ptr<Element> StatefulWidget::createElement() const { return std::make_unique<StatefulElement>(); }

void StatelessElement::update(const WidgetRef& newWidget) {
  ComponentElement::update(newWidget);
  // Set directly, not through markNeedsBuild, so the rebuild happens now. If the element is also
  // in the dirty list, buildScope finds it clean there and skips it.
  dirty_ = true;
  rebuild();
}

BuildContext& StateBase::context() const { return *element_; }

void StateBase::setState(const std::function<void()>& change) {
  if (!element_) return;
  if (change) change();
  element_->markNeedsBuild();
}

// Calls Element::mount because ComponentElement::mount would build before there is a state. The
// element and widget are set before initState, since context() and widget() read them.
void StatefulElement::mount(Element* parent, int slot) {
  Element::mount(parent, slot);
  state_ = std::shared_ptr<StateBase>(static_cast<const StatefulWidget&>(widget()).createState());
  state_->element_ = this;
  state_->widget_ = widgetRef();
  state_->initState();
  state_->didChangeDependencies();
  dirty_ = true;
  rebuild();
}

void StatefulElement::update(const WidgetRef& newWidget) {
  WidgetRef old = widgetRef();
  ComponentElement::update(newWidget);
  state_->widget_ = newWidget;
  state_->didUpdateWidgetBase(static_cast<const StatefulWidget&>(*old));
  dirty_ = true;
  rebuild();
}

// The element is inactive before dispose() runs, so setState there queues nothing, while context()
// still works. dispose() must not depend on inherited widgets: the dependencies have already been
// dropped.
void StatefulElement::unmount() {
  ComponentElement::unmount();
  state_->dispose();
  state_->element_ = nullptr;
}

// The state itself is told in performRebuild, just before building, and once even if several
// inherited widgets changed.
void StatefulElement::didChangeDependencies() {
  dependenciesChanged_ = true;
  ComponentElement::didChangeDependencies();
}

WidgetRef StatefulElement::build() { return state_->build(*this); }

void StatefulElement::performRebuild() {
  if (dependenciesChanged_) {
    dependenciesChanged_ = false;
    state_->didChangeDependencies();
  }
  ComponentElement::performRebuild();
}

void ProxyElement::update(const WidgetRef& newWidget) {
  WidgetRef old = widgetRef();
  ComponentElement::update(newWidget);
  // Dependants are marked before the child is updated. Those the update reaches are built on the
  // way; those behind an unchanged widget object are built from the dirty list.
  updated(static_cast<const ProxyWidget&>(*old));
  dirty_ = true;
  rebuild();
}

std::unique_ptr<Element> InheritedWidget::createElement() const { return std::make_unique<InheritedElement>(); }

void InheritedElement::mount(Element* parent, int slot) {
  Element::mount(parent, slot);
  // Descendants find this element by its widget's type.
  auto map = inherited_ ? std::make_shared<InheritedMap>(*inherited_) : std::make_shared<InheritedMap>();
  (*map)[std::type_index(typeid(widget()))] = this;
  // The extended copy hides an outer inherited widget of the same type and is not seen by
  // siblings. It must be in place before rebuild(), when the children take it over.
  inherited_ = std::move(map);
  dirty_ = true;
  rebuild();
}

void InheritedElement::unmount() {
  for (Element* dependent : dependents_) dependent->dependencies_.erase(this);
  dependents_.clear();
  ProxyElement::unmount();
}

void InheritedElement::updated(const ProxyWidget& oldWidget) {
  if (!static_cast<const InheritedWidget&>(widget()).updateShouldNotify(static_cast<const InheritedWidget&>(oldWidget))) {
    return;
  }
  // Walks a copy, so that changes to dependents_ during the calls do not disturb the loop.
  for (Element* dependent : std::vector<Element*>(dependents_.begin(), dependents_.end())) {
    dependent->didChangeDependencies();
  }
}

bool NotificationListenerElement::handle(const Notification& notification) const {
  return static_cast<const NotificationListenerBase&>(widget()).onNotificationBase(notification);
}

}  // namespace ui
