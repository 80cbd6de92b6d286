#pragma once

#include <functional>

#include "ui/widgets/framework.h"

namespace folivra {

// Calls `callback` right after its child has been mounted.
class PostMountCallback : public ui::ProxyWidget {
 public:
  struct Args {
    ui::Key key;
    std::function<void()> callback;
    ui::WidgetRef child;
  };
  explicit PostMountCallback(Args args)
      : ProxyWidget(std::move(args.key), std::move(args.child)), callback(std::move(args.callback)) {}
  std::unique_ptr<ui::Element> createElement() const override;
  std::function<void()> callback;
};

}  // namespace folivra
