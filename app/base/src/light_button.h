#pragma once

#include <functional>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

// A round colour swatch to press; a selected one carries a white check mark.
class LightButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    double size = 16;  // the swatch's diameter
    ui::EdgeInsets padding = ui::EdgeInsets::all(8);
    ui::Color color;
    bool selected = false;
    std::function<void()> onPressed;  // none: disabled
  };
  explicit LightButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
