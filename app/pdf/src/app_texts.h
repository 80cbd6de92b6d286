#pragma once

#include <memory>

#include "ui/foundation/locale.h"

namespace folivra {

class AppLocalizations;

// The language the window shows: the root screen's, once it is built;
// before, resolved as it will resolve it: from the chosen language when
// there is one, else from the system's preferred languages in order;
// English without a window or a match.
ui::Locale currentAppLocale();

// The same resolution without asking the screens: the chosen language, else
// the system's preferred ones; English without a window or a match.
ui::Locale resolvedAppLocale();

// The texts of that language, for the code outside the screens (menus,
// prompts, labels held by models). Always one of the supported languages.
std::unique_ptr<AppLocalizations> currentAppLocalizations();

}  // namespace folivra
