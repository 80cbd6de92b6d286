#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <set>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "ui/widgets/key.h"

namespace ui {

class BuildOwner;
class Element;
class InheritedElement;
class Notification;
class RenderObject;
class StateBase;
class StatefulElement;

// An immutable description of part of the interface. Widgets are held by
// WidgetRef; the same widget object may appear in several places.
class Widget {
 public:
  explicit Widget(Key key = {}) : key(std::move(key)) {}
  Widget(const Widget&) = default;
  Widget(Widget&&) = default;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget() = default;

  // Makes the element that keeps this widget's place in the tree.
  virtual std::unique_ptr<Element> createElement() const = 0;

  Key key;
};

// A shared, immutable widget. Any widget value converts into one, so trees
// read as nested constructor calls: Padding({.padding = ..., .child = Text("a")}).
class WidgetRef {
 public:
  WidgetRef() = default;
  WidgetRef(std::nullptr_t) {}
  template <class W>
    requires std::derived_from<std::remove_cvref_t<W>, Widget>
  WidgetRef(W&& widget) : ptr_(std::make_shared<const std::remove_cvref_t<W>>(std::forward<W>(widget))) {}
  template <class W>
    requires std::derived_from<W, Widget>
  WidgetRef(std::shared_ptr<W> widget) : ptr_(std::move(widget)) {}

  const Widget* get() const { return ptr_.get(); }
  const Widget& operator*() const { return *ptr_; }
  const Widget* operator->() const { return ptr_.get(); }
  explicit operator bool() const { return ptr_ != nullptr; }
  // Identity: the same widget object.
  friend bool operator==(const WidgetRef& a, const WidgetRef& b) { return a.ptr_ == b.ptr_; }

 private:
  std::shared_ptr<const Widget> ptr_;
};

using Widgets = std::vector<WidgetRef>;

// Where a widget sits in the tree, as seen by its build method.
class BuildContext {
 public:
  virtual ~BuildContext() = default;

  virtual const Widget& widget() const = 0;
  virtual bool mounted() const = 0;
  // The nearest render object at or below this element.
  virtual RenderObject* findRenderObject() const = 0;
  // The laid-out size of that render object, when it is a box that has one.
  Size size() const;
  // Sends the notification up the tree to the nearest listeners.
  virtual void dispatchNotification(const Notification& notification) const = 0;
  // Calls `visitor` for each ancestor, innermost first, while it returns true.
  virtual void visitAncestorElements(const std::function<bool(Element&)>& visitor) const = 0;

  // The nearest inherited widget of type T; this element rebuilds when it changes.
  template <class T>
  const T* dependOnInheritedWidgetOfExactType();
  // The same without the dependency.
  template <class T>
  const T* getInheritedWidgetOfExactType() const;
  template <class T>
  const T* findAncestorWidgetOfExactType() const;
  template <class S>
  S* findAncestorStateOfType() const;
  // The outermost ancestor state of type S.
  template <class S>
  S* findRootAncestorStateOfType() const;

 protected:
  virtual InheritedElement* dependOnInherited(std::type_index type) = 0;
  virtual InheritedElement* findInherited(std::type_index type) const = 0;
};

// The instance of a widget at one place in the tree. Elements own their
// children and, for render object widgets, their render object.
class Element : public BuildContext {
 public:
  Element() = default;
  ~Element() override;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const Widget& widget() const override { return *widget_; }
  const WidgetRef& widgetRef() const { return widget_; }
  Element* parent() const { return parent_; }
  int depth() const { return depth_; }
  int slot() const { return slot_; }
  bool mounted() const override { return active_; }
  bool dirty() const { return dirty_; }
  BuildOwner* owner() const { return owner_; }

  void markNeedsBuild();
  void rebuild();
  virtual void visitChildren(const std::function<void(Element&)>& visitor) const { (void)visitor; }

  RenderObject* findRenderObject() const override;
  // The render object this element made itself (render object elements only).
  virtual RenderObject* renderObject() const { return nullptr; }
  void dispatchNotification(const Notification& notification) const override;
  void visitAncestorElements(const std::function<bool(Element&)>& visitor) const override;

  // Framework steps; widgets do not call these.
  virtual void mount(Element* parent, int slot);
  virtual void update(const WidgetRef& newWidget);
  virtual void unmount();
  virtual void didChangeDependencies();
  void setWidget(WidgetRef widget) { widget_ = std::move(widget); }
  void setOwner(BuildOwner* owner) { owner_ = owner; }
  // Moves this element (and the render object below it) to another slot.
  virtual void updateSlot(int slot) { slot_ = slot; }
  virtual void attachRenderObject(int slot);
  virtual void detachRenderObject();

  // Unmounts this element and everything below it, children first, so a
  // state is disposed after those below it.
  void unmountTree();

  static bool canUpdate(const Widget& oldWidget, const Widget& newWidget) {
    return typeid(oldWidget) == typeid(newWidget) && oldWidget.key == newWidget.key;
  }

 protected:
  virtual void performRebuild() { dirty_ = false; }
  // Brings `child` in line with `newWidget`: keeps, updates, replaces or removes it.
  void updateChild(std::unique_ptr<Element>& child, const WidgetRef& newWidget, int slot);
  std::unique_ptr<Element> inflateWidget(const WidgetRef& widget, int slot);
  void deactivateChild(std::unique_ptr<Element> child);

  InheritedElement* dependOnInherited(std::type_index type) override;
  InheritedElement* findInherited(std::type_index type) const override;

  using InheritedMap = std::unordered_map<std::type_index, InheritedElement*>;
  std::shared_ptr<const InheritedMap> inherited_;
  bool dirty_ = true;
  void setSlot(int slot) { slot_ = slot; }

 private:
  friend class BuildOwner;
  friend class InheritedElement;

  WidgetRef widget_;
  Element* parent_ = nullptr;
  BuildOwner* owner_ = nullptr;
  int depth_ = 0;
  int slot_ = 0;
  bool active_ = false;
  bool inDirtyList_ = false;
  std::set<InheritedElement*> dependencies_;
};

// Rebuilds dirty elements, shallowest first.
class BuildOwner {
 public:
  explicit BuildOwner(std::function<void()> onBuildScheduled = {}) : onBuildScheduled_(std::move(onBuildScheduled)) {}
  void scheduleBuildFor(Element& element);
  // Rebuilds every dirty element (after `callback`, which may dirty more).
  void buildScope(const std::function<void()>& callback = {});
  bool hasDirtyElements() const { return !dirty_.empty(); }
  int buildCount() const { return buildCount_; }

 private:
  friend class Element;
  void forget(Element& element);

  std::function<void()> onBuildScheduled_;
  std::vector<Element*> dirty_;
  // The first entry of dirty_ not yet built.
  size_t nextDirty_ = 0;
  bool needsSorting_ = false;
  int buildCount_ = 0;
};

// An element with one child made by a build method.
class ComponentElement : public Element {
 public:
  void mount(Element* parent, int slot) override;
  void visitChildren(const std::function<void(Element&)>& visitor) const override {
    if (child_) visitor(*child_);
  }
  Element* child() const { return child_.get(); }
  void updateSlot(int slot) override {
    Element::updateSlot(slot);
    if (child_) child_->updateSlot(slot);
  }

 protected:
  virtual WidgetRef build() = 0;
  void performRebuild() override;
  std::unique_ptr<Element> child_;
};

// A widget made of other widgets, from its configuration and inherited data.
class StatelessWidget : public Widget {
 public:
  using Widget::Widget;
  virtual WidgetRef build(BuildContext& context) const = 0;
  std::unique_ptr<Element> createElement() const override;
};

class StatefulWidget : public Widget {
 public:
  using Widget::Widget;
  virtual std::unique_ptr<StateBase> createState() const = 0;
  std::unique_ptr<Element> createElement() const override;
};

// The mutable part of a stateful widget; lives as long as its element.
class StateBase : public std::enable_shared_from_this<StateBase> {
 public:
  virtual ~StateBase() = default;

  bool mounted() const { return element_ != nullptr; }
  BuildContext& context() const;
  // Runs `change`, then rebuilds. Ignored once the state is disposed.
  void setState(const std::function<void()>& change = {});

  virtual void initState() {}
  virtual void didChangeDependencies() {}
  virtual void dispose() {}
  virtual WidgetRef build(BuildContext& context) = 0;

 protected:
  const StatefulWidget& widgetBase() const { return static_cast<const StatefulWidget&>(*widget_); }

 private:
  friend class StatefulElement;
  virtual void didUpdateWidgetBase(const StatefulWidget& oldWidget) { (void)oldWidget; }

  StatefulElement* element_ = nullptr;
  WidgetRef widget_;
};

// The state of widgets of type W: widget() is the current configuration.
template <class W>
class State : public StateBase {
 public:
  const W& widget() const { return static_cast<const W&>(widgetBase()); }
  // Called when the parent rebuilt this place with a new configuration.
  virtual void didUpdateWidget(const W& oldWidget) { (void)oldWidget; }

 private:
  void didUpdateWidgetBase(const StatefulWidget& oldWidget) final {
    didUpdateWidget(static_cast<const W&>(oldWidget));
  }
};

class StatelessElement : public ComponentElement {
 public:
  void update(const WidgetRef& newWidget) override;

 protected:
  WidgetRef build() override { return static_cast<const StatelessWidget&>(widget()).build(*this); }
};

class StatefulElement : public ComponentElement {
 public:
  StateBase& state() const { return *state_; }
  void mount(Element* parent, int slot) override;
  void update(const WidgetRef& newWidget) override;
  void unmount() override;
  void didChangeDependencies() override;

 protected:
  WidgetRef build() override;
  void performRebuild() override;

 private:
  std::shared_ptr<StateBase> state_;
  bool dependenciesChanged_ = false;
};

// A widget with exactly one child widget, passed through.
class ProxyWidget : public Widget {
 public:
  ProxyWidget(Key key, WidgetRef child) : Widget(std::move(key)), child(std::move(child)) {}
  WidgetRef child;
};

class ProxyElement : public ComponentElement {
 public:
  void update(const WidgetRef& newWidget) override;

 protected:
  WidgetRef build() override { return static_cast<const ProxyWidget&>(widget()).child; }
  // Called before the child is updated to the new widget.
  virtual void updated(const ProxyWidget& oldWidget) { (void)oldWidget; }
};

// Data for a subtree: descendants that read it rebuild when it changes.
class InheritedWidget : public ProxyWidget {
 public:
  using ProxyWidget::ProxyWidget;
  // Whether dependants rebuild when this widget replaces `oldWidget`.
  virtual bool updateShouldNotify(const InheritedWidget& oldWidget) const = 0;
  std::unique_ptr<Element> createElement() const override;
};

class InheritedElement : public ProxyElement {
 public:
  void mount(Element* parent, int slot) override;
  void unmount() override;
  void addDependent(Element& dependent) { dependents_.insert(&dependent); }
  void removeDependent(Element& dependent) { dependents_.erase(&dependent); }
  size_t dependentCount() const { return dependents_.size(); }

 protected:
  void updated(const ProxyWidget& oldWidget) override;

 private:
  std::set<Element*> dependents_;
};

// Something that happened in a subtree, bubbled up to NotificationListeners.
class Notification {
 public:
  virtual ~Notification() = default;
  void dispatch(const BuildContext& target) const { target.dispatchNotification(*this); }
};

class NotificationListenerElement : public ProxyElement {
 public:
  // True stops the notification here.
  bool handle(const Notification& notification) const;
};

class NotificationListenerBase : public ProxyWidget {
 public:
  using ProxyWidget::ProxyWidget;
  virtual bool onNotificationBase(const Notification& notification) const = 0;
  std::unique_ptr<Element> createElement() const override { return std::make_unique<NotificationListenerElement>(); }
};

// Calls onNotification for notifications of type N from below; returning
// true stops them.
template <class N>
class NotificationListener : public NotificationListenerBase {
 public:
  struct Args {
    Key key;
    std::function<bool(const N&)> onNotification;
    WidgetRef child;
  };
  explicit NotificationListener(Args args)
      : NotificationListenerBase(std::move(args.key), std::move(args.child)),
        onNotification(std::move(args.onNotification)) {}
  bool onNotificationBase(const Notification& notification) const override {
    auto* typed = dynamic_cast<const N*>(&notification);
    return typed && onNotification && onNotification(*typed);
  }
  std::function<bool(const N&)> onNotification;
};

// --- Templates of BuildContext and GlobalKey ---

template <class T>
const T* BuildContext::dependOnInheritedWidgetOfExactType() {
  InheritedElement* e = dependOnInherited(std::type_index(typeid(T)));
  return e ? static_cast<const T*>(&e->widget()) : nullptr;
}

template <class T>
const T* BuildContext::getInheritedWidgetOfExactType() const {
  InheritedElement* e = findInherited(std::type_index(typeid(T)));
  return e ? static_cast<const T*>(&e->widget()) : nullptr;
}

template <class T>
const T* BuildContext::findAncestorWidgetOfExactType() const {
  const T* found = nullptr;
  visitAncestorElements([&](Element& e) {
    if (typeid(e.widget()) != typeid(T)) return true;
    found = static_cast<const T*>(&e.widget());
    return false;
  });
  return found;
}

template <class S>
S* BuildContext::findAncestorStateOfType() const {
  S* found = nullptr;
  visitAncestorElements([&](Element& e) {
    if (auto* stateful = dynamic_cast<StatefulElement*>(&e)) found = dynamic_cast<S*>(&stateful->state());
    return found == nullptr;
  });
  return found;
}

template <class S>
S* BuildContext::findRootAncestorStateOfType() const {
  S* found = nullptr;
  visitAncestorElements([&](Element& e) {
    if (auto* stateful = dynamic_cast<StatefulElement*>(&e)) {
      if (auto* state = dynamic_cast<S*>(&stateful->state())) found = state;
    }
    return true;
  });
  return found;
}

template <class S>
S* GlobalKey::currentState() const {
  auto* element = dynamic_cast<StatefulElement*>(currentElement());
  return element ? dynamic_cast<S*>(&element->state()) : nullptr;
}

}  // namespace ui
