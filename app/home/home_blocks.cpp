/*
 * Provides the layout blocks the home pages are built from: a button, a section header, a section
 * body and a fixed-width container. They hold no state of their own and derive their look from
 * their args and, for header and body, the current theme.
 */
#include "home/home_blocks.h"

#include "controls/buttons.h"
#include "controls/my_label.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

ui::WidgetRef HomeButton::build(ui::BuildContext& /*context*/) const {
  // A hidden button leaves no margin behind, so its neighbours close up.
  if (!args.visible) return ui::SizedBox({});
  // A disabled button gets an empty handler, whatever the caller passed in.
  return MyButton({
      .onPressed = args.enabled ? args.onPressed : std::function<void()>{},
      .active = args.active,
      .fontSize = 14,
      .height = 36,
      .width = args.width,
      .label = args.label,
      .outerMargin = ui::EdgeInsets::all(8),
  });
}

ui::WidgetRef HomeSectionHeader::build(ui::BuildContext& context) const {
  const ThemeEx& ex = ThemeEx::of(context);
  ui::Widgets row{MyLabel({.text = args.label, .textColor = ex.textColor, .backgroundColor = ex.panelHeaderColor})};
  if (args.subLabel) {
    row.push_back(ui::SizedBox({.width = 16}));
    row.push_back(ui::Text(*args.subLabel, {.style = {.color = ex.secondaryTextColor, .fontSize = 14}}));
  }
  // Takes up the free width and so pushes the actions to the right edge.
  row.push_back(ui::Spacer());
  for (const ui::WidgetRef& action : args.actions) row.push_back(action);
  return ui::Padding({
      .padding = {.left = 12, .top = 24, .right = 12, .bottom = 16},
      .child = ui::Row({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(row)}),
  });
}

ui::WidgetRef HomeSectionBody::build(ui::BuildContext& context) const {
  const ui::ThemeData& theme = ui::Theme::of(context);
  std::optional<ui::Border> border;
  // Outside the light theme the border stays empty and the fill colour alone sets the body apart.
  if (theme.brightness == ui::Brightness::light) {
    const ui::BorderSide hairline{.color = ThemeEx::of(context).borderColor, .width = 0.5};
    border = ui::Border{.top = hairline, .bottom = hairline};
  }
  return ui::Container({
      .alignment = ui::Alignment::center(),
      .decoration = ui::BoxDecoration{.color = theme.primaryColorDark, .border = border},
      .height = args.height,
      .child = args.child,
  });
}

ui::WidgetRef HomeSectionContainer::build(ui::BuildContext& /*context*/) const {
  // Centres a column of kWidth, inside which the children start at the left.
  return ui::Center({
      .child = ui::SizedBox({
          .width = kWidth,
          .child = ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = args.children}),
      }),
  });
}

}  // namespace folivra
