/*
 * Builds a card as a margin around a PhysicalModel, and both dividers as a coloured box centred in
 * a wider band. Colours left unset come from the theme at build time.
 */
#include "ui/material/card.h"

#include <limits>

#include "ui/material/theme.h"

namespace ui {

WidgetRef Card::build(BuildContext& context) const {
  return Padding({
      .padding = args.margin,
      .child = PhysicalModel({
          .color = args.color.value_or(Theme::of(context).cardColor),
          .elevation = args.elevation,
          .borderRadius = args.borderRadius,
          .clip = args.clip,
          .child = args.child,
      }),
  });
}

namespace {
// Asks for all the length available; the parent's constraints limit it.
constexpr double kFill = std::numeric_limits<double>::infinity();

// The margin shortens the line and Center places it across the band: height 16 with thickness 1
// leaves 7.5 on either side.
WidgetRef line(EdgeInsets margin, std::optional<double> width, std::optional<double> height, Color color) {
  return Padding({
      .padding = margin,
      .child = Center({.child = SizedBox({.width = width, .height = height, .child = ColoredBox({.color = color})})}),
  });
}
}  // namespace

WidgetRef Divider::build(BuildContext& context) const {
  Color color = args.color.value_or(Theme::of(context).dividerColor);
  return SizedBox({
      .height = args.height,
      .child = line({.left = args.indent, .right = args.endIndent}, kFill, args.thickness, color),
  });
}

WidgetRef VerticalDivider::build(BuildContext& context) const {
  Color color = args.color.value_or(Theme::of(context).dividerColor);
  // The Args type is Divider's, so its height serves as the width here.
  return SizedBox({
      .width = args.height,
      .child = line({.top = args.indent, .bottom = args.endIndent}, args.thickness, kFill, color),
  });
}

}  // namespace ui
