#include "pdf/src/app_texts.h"

#include "l10n/app_localizations.h"
#include "window.h"

namespace folivra {

std::unique_ptr<AppLocalizations> currentAppLocalizations() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (window && window->localeNotifier().value()) {
    const ui::Locale& locale = *window->localeNotifier().value();
    if (AppLocalizations::delegate.isSupported(locale)) return lookupAppLocalizations(locale);
  }
  return lookupAppLocalizations(ui::Locale("en"));
}

}  // namespace folivra
