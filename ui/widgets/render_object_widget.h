/*
 * Connects widgets that describe render objects to the elements that hold those objects. A widget
 * makes its element through createElement and its render object through createRenderObject; the
 * element owns that object and declares hooks that insert, move and remove the render objects of
 * children by slot. The element classes differ in what they keep below them: nothing, one child or
 * a list. Parent data takes a separate path, through a proxy widget that writes to a render object
 * it is only lent.
 */
#pragma once

#include <memory>
#include <vector>

#include "ui/rendering/render_object.h"
#include "ui/widgets/framework.h"

namespace ui {

// A widget that configures a render object.
class RenderObjectWidget : public Widget {
 public:
  using Widget::Widget;
  // Ownership of the new object passes to the caller.
  virtual std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const = 0;
  // Brings a render object made by an earlier configuration up to date.
  virtual void updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
    (void)context;
    (void)renderObject;
  }
};

class LeafRenderObjectWidget : public RenderObjectWidget {
 public:
  using RenderObjectWidget::RenderObjectWidget;
  std::unique_ptr<Element> createElement() const override;
};

class SingleChildRenderObjectWidget : public RenderObjectWidget {
 public:
  SingleChildRenderObjectWidget(Key key, WidgetRef child) : RenderObjectWidget(std::move(key)), child(std::move(child)) {}
  std::unique_ptr<Element> createElement() const override;
  WidgetRef child;
};

// Null entries among the children are left out, so optional parts read
// `.children = {title, showHint ? WidgetRef(hint) : nullptr}`.
class MultiChildRenderObjectWidget : public RenderObjectWidget {
 public:
  // Null entries are stored as given, so code that reads `children` has to skip them itself.
  MultiChildRenderObjectWidget(Key key, Widgets children)
      : RenderObjectWidget(std::move(key)), children(std::move(children)) {}
  std::unique_ptr<Element> createElement() const override;
  Widgets children;
};

// Sets data on the render object of its child for the enclosing layout
// (flex factors, stack positions).
class ParentDataWidget : public ProxyWidget {
 public:
  using ProxyWidget::ProxyWidget;
  virtual void applyParentData(RenderObject& renderObject) const = 0;
  std::unique_ptr<Element> createElement() const override;
};

class RenderObjectElement : public Element {
 public:
  // Null as long as renderObject_ is empty. The pointer is borrowed and must not outlive this
  // element.
  RenderObject* renderObject() const override { return renderObject_.get(); }
  void mount(Element* parent, int slot) override;
  void update(const WidgetRef& newWidget) override;
  void attachRenderObject(int slot) override;
  void detachRenderObject() override;
  void updateSlot(int slot) override;

  // Children arrive by reference and stay owned elsewhere, so an implementation links or unlinks
  // them but must not delete them.
  virtual void insertRenderObjectChild(RenderObject& child, int slot) = 0;
  virtual void moveRenderObjectChild(RenderObject& child, int oldSlot, int newSlot) = 0;
  virtual void removeRenderObjectChild(RenderObject& child, int slot) = 0;

 protected:
  void performRebuild() override;
  // The cast is unchecked: an element of this kind may only hold a RenderObjectWidget.
  const RenderObjectWidget& renderWidget() const { return static_cast<const RenderObjectWidget&>(widget()); }

 private:
  void applyParentData();
  std::unique_ptr<RenderObject> renderObject_;
  // Not owned, unlike renderObject_.
  RenderObjectElement* ancestor_ = nullptr;
  // Gives ParentDataElement access to the private applyParentData() and ancestor_.
  friend class ParentDataElement;
};

class LeafRenderObjectElement : public RenderObjectElement {
 public:
  // The three hooks are pure virtual in the base, so a leaf has to define them, but it has no
  // children to place.
  void insertRenderObjectChild(RenderObject&, int) override {}
  void moveRenderObjectChild(RenderObject&, int, int) override {}
  void removeRenderObjectChild(RenderObject&, int) override {}
};

class SingleChildRenderObjectElement : public RenderObjectElement {
 public:
  void mount(Element* parent, int slot) override;
  void update(const WidgetRef& newWidget) override;
  void visitChildren(const std::function<void(Element&)>& visitor) const override {
    if (child_) visitor(*child_);
  }
  void insertRenderObjectChild(RenderObject& child, int slot) override;
  // updateChildWidget passes slot 0 every time, so the one child has no other place to move to.
  void moveRenderObjectChild(RenderObject&, int, int) override {}
  void removeRenderObjectChild(RenderObject& child, int slot) override;

 protected:
  // The child widget to show; subclasses may build it another way.
  virtual WidgetRef childWidget() const { return static_cast<const SingleChildRenderObjectWidget&>(widget()).child; }
  // Asks the virtual childWidget(), so an override there decides what is shown. The default casts
  // to SingleChildRenderObjectWidget unchecked; a subclass used with another widget type has to
  // override it.
  void updateChildWidget() { updateChild(child_, childWidget(), 0); }
  std::unique_ptr<Element> child_;
};

class MultiChildRenderObjectElement : public RenderObjectElement {
 public:
  void mount(Element* parent, int slot) override;
  void update(const WidgetRef& newWidget) override;
  void visitChildren(const std::function<void(Element&)>& visitor) const override {
    // Entries are dereferenced without a test, so children_ must hold no null when a visit takes
    // place.
    for (const auto& child : children_) visitor(*child);
  }
  void insertRenderObjectChild(RenderObject& child, int slot) override;
  void moveRenderObjectChild(RenderObject& child, int oldSlot, int newSlot) override;
  void removeRenderObjectChild(RenderObject& child, int slot) override;

 private:
  void updateChildren(const Widgets& widgets);
  std::vector<std::unique_ptr<Element>> children_;
  bool syncing_ = false;
};

class ParentDataElement : public ProxyElement {
 protected:
  void updated(const ProxyWidget& oldWidget) override;
};

}  // namespace ui
