#pragma once

#include <functional>
#include <optional>

#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace ui {

// Covers everything below it and keeps the pointer from reaching it; a tap
// on it calls onDismiss when it is dismissible.
class ModalBarrier : public StatelessWidget {
 public:
  struct Args {
    Key key;
    // None: invisible.
    std::optional<Color> color;
    bool dismissible = true;
    std::function<void()> onDismiss;
  };
  explicit ModalBarrier(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
