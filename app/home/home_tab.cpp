#include "home/home_tab.h"

#include <typeindex>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "l10n/app_localizations.h"
#include "window.h"

namespace folivra {

namespace {

// The texts of the window's language; English when it follows the system.
const AppLocalizations& windowTexts() {
  static std::unique_ptr<AppLocalizations> texts;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  ui::Locale locale = window && window->localeNotifier().value() ? *window->localeNotifier().value() : ui::Locale("en");
  if (!texts || texts->localeName() != locale.toString()) texts = lookupAppLocalizations(locale);
  return *texts;
}

}  // namespace

std::shared_ptr<HomeTab> HomeTab::withIntent(const Intent& intent) {
  const HomeMode* mode = getHomeModeByIntentType(typeid(intent));
  return std::make_shared<HomeTab>(mode ? *mode : defaultHomeMode());
}

std::shared_ptr<HomeTab> HomeTab::fromJSON(const nlohmann::json& props) {
  const HomeMode* mode = getHomeModeById(jsonGet<std::string>(props, "mode", defaultHomeMode().id));
  return std::make_shared<HomeTab>(mode ? *mode : defaultHomeMode());
}

void HomeTab::setActiveMode(const HomeMode& mode) {
  activeMode_ = &mode;
  notifyListeners();
}

void HomeTab::switchModeWithIntent(const Intent& intent) {
  if (const HomeMode* mode = getHomeModeByIntentType(typeid(intent))) setActiveMode(*mode);
}

void HomeTab::switchModeWithIndex(int index) { setActiveMode(homeModes().at(static_cast<std::size_t>(index))); }

std::string HomeTab::title() const { return std::string(activeMode_->label(windowTexts())); }

nlohmann::json HomeTab::props() const { return nlohmann::json{{"mode", activeMode_->id}}; }

}  // namespace folivra
