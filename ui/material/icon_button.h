#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/widgets/basic.h"

namespace ui {

// A round pressable icon with a circular ripple and, when given, a tooltip
// in the theme's style. The icon is built for its size and colour: `color`,
// else the theme's icon colour, and the disabled colour without onPressed.
class IconButton : public StatelessWidget {
 public:
  struct Args {
    Key key;
    // Builds the icon for a size and colour (an SvgImage, say).
    std::function<WidgetRef(double size, Color color)> icon;
    std::function<void()> onPressed;
    std::string tooltip;
    std::optional<double> iconSize;  // the theme's icon size when unset
    std::optional<Color> color;
    EdgeInsets padding = EdgeInsets::all(8);
  };
  explicit IconButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// A tooltip with the theme's wait, colours and text style.
class ThemedTooltip : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::string message;
    bool preferBelow = true;
    WidgetRef child;
  };
  explicit ThemedTooltip(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
