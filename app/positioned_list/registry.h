#pragma once

#include <set>

#include "ui/widgets/framework.h"

namespace folivra {

// Makes the RegisteredElementWidgets below it known to `registry` while they
// are mounted: a list reads where its built items lie from it.
class RegistryWidget : public ui::InheritedWidget {
 public:
  using Registry = std::set<ui::Element*>;
  struct Args {
    ui::Key key;
    Registry* registry = nullptr;
    ui::WidgetRef child;
  };
  explicit RegistryWidget(Args args)
      : InheritedWidget(std::move(args.key), std::move(args.child)), registry(args.registry) {}
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const RegistryWidget&>(oldWidget).registry != registry;
  }
  Registry* registry;
};

// Puts its element into the nearest registry from its mount to its unmount;
// `index` names the item it holds.
class RegisteredElementWidget : public ui::ProxyWidget {
 public:
  struct Args {
    ui::Key key;
    int index = 0;
    ui::WidgetRef child;
  };
  explicit RegisteredElementWidget(Args args)
      : ProxyWidget(std::move(args.key), std::move(args.child)), index(args.index) {}
  std::unique_ptr<ui::Element> createElement() const override;
  int index;
};

}  // namespace folivra
