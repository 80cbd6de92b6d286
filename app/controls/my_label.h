#pragma once

#include <string>

#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

// A small coloured tag: text on a rounded background, 24 high.
class MyLabel : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string text;
    ui::Color textColor;
    ui::Color backgroundColor;
  };
  explicit MyLabel(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
