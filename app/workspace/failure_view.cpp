/*
 * Builds the centred message for a tab without a document: an error-coloured badge, a bold
 * localized line and the file names joined into one text.
 */
#include "workspace/failure_view.h"

#include "base/src/svg_icon.h"
#include "l10n/app_localizations.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

ui::WidgetRef FailureView::build(ui::BuildContext& context) const {
  std::string quoted;
  // The comma is added only once quoted holds something: a.pdf and b.pdf give "a.pdf", "b.pdf",
  // and an empty list gives an empty text.
  for (const std::string& file : files) quoted += (quoted.empty() ? "\"" : ", \"") + file + "\"";
  return ui::Center({.child = ui::Column({
      .mainAxisSize = ui::MainAxisSize::min,
      .children = {
          SVGIcon({.name = "remove-badge", .color = ui::Theme::of(context).colorScheme.error, .size = 32}),
          ui::SizedBox({.height = 12}),
          ui::Text(std::string(AppLocalizations::of(context).cannotOpenThisFile()),
                   {.style = {.fontWeight = ui::FontWeight::bold}}),
          ui::SizedBox({.height = 8}),
          ui::Text(quoted),
      },
  })});
}

}  // namespace folivra
