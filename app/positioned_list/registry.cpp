/*
 * Keeps the element of a RegisteredElementWidget in the set of the nearest RegistryWidget while it
 * is mounted, and moves it when that widget brings another set.
 */
#include "positioned_list/registry.h"

namespace folivra {

namespace {

class RegisteredElement : public ui::ProxyElement {
 public:
  void mount(ui::Element* parent, int slot) override {
    ui::ProxyElement::mount(parent, slot);
    reregister();
  }
  void didChangeDependencies() override {
    ui::ProxyElement::didChangeDependencies();
    reregister();
  }
  void unmount() override {
    // Erased before the base unmounts, so the set holds no pointer to an element already taken
    // down.
    if (registry_) registry_->erase(this);
    registry_ = nullptr;
    ui::ProxyElement::unmount();
  }

 private:
  // The registry may be another one after the registry widget changed.
  void reregister() {
    // This lookup also subscribes the element, so a changed set brings it back here through
    // didChangeDependencies.
    auto* holder = dependOnInheritedWidgetOfExactType<RegistryWidget>();
    RegistryWidget::Registry* registry = holder ? holder->registry : nullptr;
    if (registry == registry_) return;
    if (registry_) registry_->erase(this);
    registry_ = registry;
    if (registry_) registry_->insert(this);
  }

  RegistryWidget::Registry* registry_ = nullptr;
};

}  // namespace

std::unique_ptr<ui::Element> RegisteredElementWidget::createElement() const {
  return std::make_unique<RegisteredElement>();
}

}  // namespace folivra
