/*
 * Builds the Home tab and changes its mode, from an intent, a saved map or a list position. The
 * tab holds just a pointer to its mode, from which the title and the saved map are read when asked
 * for.
 */
#include "home/home_tab.h"

#include <typeindex>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {

std::shared_ptr<HomeTab> HomeTab::withIntent(const Intent& intent) {
  const HomeMode* mode = getHomeModeByIntentType(typeid(intent));
  return std::make_shared<HomeTab>(mode ? *mode : defaultHomeMode());
}

std::shared_ptr<HomeTab> HomeTab::fromJSON(const nlohmann::json& props) {
  const HomeMode* mode = getHomeModeById(jsonGet<std::string>(props, "mode", defaultHomeMode().id));
  return std::make_shared<HomeTab>(mode ? *mode : defaultHomeMode());
}

void HomeTab::setActiveMode(const HomeMode& mode) {
  // Only the address is kept, so the mode must outlive the tab.
  activeMode_ = &mode;
  notifyListeners();
}

void HomeTab::switchModeWithIntent(const Intent& intent) {
  if (const HomeMode* mode = getHomeModeByIntentType(typeid(intent))) setActiveMode(*mode);
}

// A position outside the list throws; a negative one turns into a huge unsigned number and throws
// too.
void HomeTab::switchModeWithIndex(int index) { setActiveMode(homeModes().at(static_cast<std::size_t>(index))); }

std::string HomeTab::title() const { return std::string(activeMode_->label(*currentAppLocalizations())); }

nlohmann::json HomeTab::props() const { return nlohmann::json{{"mode", activeMode_->id}}; }

}  // namespace folivra
