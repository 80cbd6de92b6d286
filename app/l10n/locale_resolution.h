#pragma once

#include <span>
#include <vector>

#include "ui/foundation/locale.h"

namespace folivra {

// The 33 locales the application has texts for, in the order the resolution
// prefers them: language codes alphabetically, then Chinese in traditional script.
const std::vector<ui::Locale>& supportedLocales();

// Chooses the locale to show from the user's preferred locales (the stored
// preference alone when there is one, else the system's in order), falling
// back to English. The result is always one of `supported` when that list
// holds English.
ui::Locale resolveAppLocale(std::span<const ui::Locale> preferred, std::span<const ui::Locale> supported);

// A preferred locale as the resolution reads it: canonical codes, Norwegian
// as Bokmål, and Chinese of Taiwan, Hong Kong and Macao in traditional script.
ui::Locale normalizePreferredLocale(const ui::Locale& locale);

}  // namespace folivra
