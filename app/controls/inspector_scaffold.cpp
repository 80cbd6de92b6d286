/*
 * Stacks the inspector's parts in one column of a given width: the chip, when there is a tag, then
 * header, body and optional footer for each section in the order given. The gaps between sections
 * are set here, not by the sections.
 */
#include "controls/inspector_scaffold.h"

#include "base/src/text_util.h"
#include "controls/section_header.h"
#include "theme.h"
#include "ui/material/localizations.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

namespace {

// The column stretches its rows to the full width, so the chip sits in an Align to keep its own
// size at the right edge. Upper case depends on the language, as with the Turkish dotted i, hence
// the locale.
ui::WidgetRef tagChip(ui::BuildContext& context, const std::string& tag) {
  const ui::Color line = ui::Theme::of(context).dividerColor.withOpacity(0.2);
  return ui::Align({
      .alignment = ui::Alignment::centerRight(),
      .child = ui::Container({
          .padding = ui::EdgeInsets::symmetric(4, 2),
          .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = line, .width = 1}),
                                          .borderRadius = ui::BorderRadius::circular(2)},
          .margin = {.left = 16, .right = 16, .bottom = 8},
          .child = ui::Text(upperCase(tag, ui::Localizations::localeOf(context).toString()), {.style = {.color = ThemeEx::of(context).faintTextColor, .fontSize = 10}}),
      }),
  });
}

}  // namespace

ui::WidgetRef InspectorScaffold::build(ui::BuildContext& context) const {
  ui::Widgets rows;
  if (args.tag) rows.push_back(tagChip(context, *args.tag));
  for (size_t i = 0; i < args.sections.size(); ++i) {
    const InspectorSection& section = args.sections[i];
    rows.push_back(ui::SizedBox({.height = i == 0 ? 8.0 : 16.0}));
    rows.push_back(UISectionHeader({
        .title = section.title,
        .trailing = section.trailing,
        .margin = {.left = 16, .right = 16, .bottom = 18},
    }));
    rows.push_back(ui::Padding({.padding = ui::EdgeInsets::symmetric(16, 0), .child = section.body}));
    // A footer gets no side padding, unlike the body, which has 248 left of the default width of
    // 280.
    if (section.footer) rows.push_back(section.footer);
  }
  return ui::Container({
      .padding = ui::EdgeInsets::symmetric(0, 16),
      .width = args.width,
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = std::move(rows),
      }),
  });
}

}  // namespace folivra
