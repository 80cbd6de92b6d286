/*
 * Draws a filled circle of the requested size as the icon of an IconButton, which takes the press
 * handler and the padding.
 */
#include "base/src/light_button.h"

#include "base/src/svg_icon.h"
#include "ui/material/icon_button.h"
#include "ui/widgets/basic.h"

namespace folivra {

namespace {
constexpr double kCheckSize = 8;
}

ui::WidgetRef LightButton::build(ui::BuildContext&) const {
  ui::Color color = args.color;
  bool selected = args.selected;
  // The builder captures copies instead of `this`, so it does not depend on the widget's lifetime.
  // It ignores the colour the button offers: the swatch always shows its own.
  return ui::IconButton({
      .icon = [color, selected](double size, ui::Color) -> ui::WidgetRef {
        return ui::SizedBox({
            .width = size,
            .height = size,
            .child = ui::DecoratedBox({
                .decoration = {.color = color, .shape = ui::BoxShape::circle},
                .child = selected ? ui::WidgetRef(ui::Center({.child = SVGIcon({.name = "check-1",
                                                                                  .color = ui::Colors::white,
                                                                                  .size = kCheckSize})}))
                                  : nullptr,
            }),
        });
      },
      .onPressed = args.onPressed,
      .iconSize = args.size,
      .padding = args.padding,
  });
}

}  // namespace folivra
