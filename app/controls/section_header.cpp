/*
 * Lays out the title and an optional trailing widget in a row, pushed apart by a spacer, inside a
 * container whose bottom border is the line.
 */
#include "controls/section_header.h"

#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

ui::WidgetRef UISectionHeader::build(ui::BuildContext& context) const {
  const ui::Color line = ui::Theme::of(context).dividerColor.withOpacity(0.2);
  ui::Widgets row{
      ui::Text(args.title, {.style = {.color = ThemeEx::of(context).secondaryTextColor, .fontSize = 12}}),
      ui::Spacer(),
  };
  // Unset, it adds no child, and the spacer fills the rest of the row.
  if (args.trailing) row.push_back(args.trailing);
  return ui::Container({
      .padding = {.bottom = 8},
      .decoration = ui::BoxDecoration{.border = ui::Border{.bottom = ui::BorderSide{.color = line, .width = 0.5}}},
      .margin = args.margin,
      .child = ui::Row({.children = std::move(row)}),
  });
}

}  // namespace folivra
