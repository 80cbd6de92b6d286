/*
 * Builds a round ink well around a sized icon, wrapped in a tooltip when there is a message.
 * ThemedTooltip fills a plain Tooltip with the theme's delay, text style and background.
 */
#include "ui/material/icon_button.h"

#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/tooltip.h"

namespace ui {

WidgetRef IconButton::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const double size = args.iconSize.value_or(theme.iconTheme.size);
  // Without onPressed the theme's disabled colour wins even over an explicit args.color. The icon
  // is a function that receives the resolved size and colour; without one, the box stays empty but
  // keeps its size.
  const Color color = args.onPressed ? args.color.value_or(theme.iconTheme.color) : theme.disabledColor;
  WidgetRef button = InkWell({
      .onTap = args.onPressed,
      .circle = true,
      .child = Padding({
          .padding = args.padding,
          .child = SizedBox({.width = size, .height = size, .child = args.icon ? args.icon(size, color) : nullptr}),
      }),
  });
  if (args.tooltip.empty()) return button;
  return ThemedTooltip({.message = args.tooltip, .child = button});
}

WidgetRef ThemedTooltip::build(BuildContext& context) const {
  const TooltipThemeData& style = Theme::of(context).tooltipTheme;
  return Tooltip({
      .message = args.message,
      .waitDuration = style.waitDuration,
      .preferBelow = args.preferBelow,
      .textStyle = style.textStyle,
      .decoration = {.color = style.backgroundColor, .borderRadius = BorderRadius::circular(4)},
      .child = args.child,
  });
}

}  // namespace ui
