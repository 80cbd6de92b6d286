/*
 * Runs caller-supplied functions that make child widgets: one during the ordinary build, the other
 * during layout, once the constraints are known. For the latter, the element puts a callback into
 * its render box; the box hands it the constraints, and the widget it returns becomes the single
 * child. An update or rebuild marks the box for layout, so the function runs again there.
 */
#include "ui/widgets/builders.h"

#include "ui/rendering/proxy_box.h"

namespace ui {

Builder::Builder(Args a) : StatelessWidget(std::move(a.key)), builder(std::move(a.builder)) {}

WidgetRef Builder::build(BuildContext& context) const { return builder ? builder(context) : nullptr; }

namespace {

class LayoutBuilderElement : public SingleChildRenderObjectElement {
 public:
  void mount(Element* parent, int slot) override {
    RenderObjectElement::mount(parent, slot);
    callbackBox().setCallback([this](const BoxConstraints& constraints) { rebuildFor(constraints); });
  }
  void update(const WidgetRef& newWidget) override {
    RenderObjectElement::update(newWidget);
    callbackBox().markNeedsLayout();
  }
  void unmount() override {
    // The callback captures this element, so it is taken out before unmounting; a later layout
    // would otherwise call into a dead element.
    callbackBox().setCallback(nullptr);
    SingleChildRenderObjectElement::unmount();
  }

 protected:
  // Dependencies changed or the builder must run again: it runs at layout.
  void performRebuild() override {
    callbackBox().markNeedsLayout();
    RenderObjectElement::performRebuild();
  }

 private:
  RenderConstraintsCallback& callbackBox() { return static_cast<RenderConstraintsCallback&>(*renderObject()); }

  void rebuildFor(const BoxConstraints& constraints) {
    auto build = [&] {
      const auto& builder = static_cast<const LayoutBuilder&>(widget()).builder;
      WidgetRef built = builder ? builder(*this, constraints) : nullptr;
      updateChild(child_, built, 0);
    };
    // Without an owner the child is updated directly, with no build scope around it.
    if (owner()) owner()->buildScope(build);
    else build();
  }
};

}  // namespace

LayoutBuilder::LayoutBuilder(Args a) : RenderObjectWidget(std::move(a.key)), builder(std::move(a.builder)) {}

std::unique_ptr<Element> LayoutBuilder::createElement() const { return std::make_unique<LayoutBuilderElement>(); }

std::unique_ptr<RenderObject> LayoutBuilder::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderConstraintsCallback>();
}

}  // namespace ui
