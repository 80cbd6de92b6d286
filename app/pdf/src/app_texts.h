#pragma once

#include <memory>

namespace folivra {

class AppLocalizations;

// The texts of the language the window shows: its chosen language, English
// while it follows the system or before there is a window.
std::unique_ptr<AppLocalizations> currentAppLocalizations();

}  // namespace folivra
