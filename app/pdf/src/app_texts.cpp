#include "pdf/src/app_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "ui/material/localizations.h"
#include "ui/services/system_locales.h"
#include "window.h"

namespace folivra {

ui::Locale currentAppLocale() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // The screens' own answer once they exist; before, the same resolution
  // they will make, so that texts made early do not come out in English.
  ui::BuildContext* root = window ? window->rootContext() : nullptr;
  if (root && ui::Localizations::of<AppLocalizations>(*root)) return ui::Localizations::localeOf(*root);
  return resolvedAppLocale();
}

ui::Locale resolvedAppLocale() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  const std::optional<ui::Locale> chosen = window ? window->localeNotifier().value() : std::nullopt;
  const std::vector<ui::Locale> preferred = chosen ? std::vector{*chosen} : ui::SystemLocales::instance().locales();
  return resolveAppLocale(preferred, supportedLocales());
}

std::unique_ptr<AppLocalizations> currentAppLocalizations() { return lookupAppLocalizations(currentAppLocale()); }

}  // namespace folivra
