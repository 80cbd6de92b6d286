#pragma once

#include "l10n/app_localizations.h"
#include "ui/material/localizations.h"

namespace folivra::testing {

// The localization scope the root screen gives every screen, for a screen
// tested on its own.
inline ui::WidgetRef withAppTexts(ui::WidgetRef child, ui::Locale locale = ui::Locale("en")) {
  return ui::Localizations({
      .locale = std::move(locale),
      .delegates = {ui::LocalizationsDelegate::of<AppLocalizations>(AppLocalizations::delegate)},
      .child = std::move(child),
  });
}

}  // namespace folivra::testing
