#pragma once

#include <string>
#include <string_view>

#include "ui/foundation/locale.h"

namespace folivra {

// Codes are matched whatever their letter case, as BCP 47 wants: each reads
// in its canonical case ("ZH" as "zh", "hant" as "Hant", "tw" as "TW").

// Deprecated language codes read as their preferred replacements ("iw" as
// "he", "in" as "id", retired three-letter codes as their successors).
std::string canonicalLanguageCode(std::string_view code);

// Retired country codes read as their successors ("BU" as "MM", "ZR" as "CD").
std::string canonicalCountryCode(std::string_view code);

// "Hant" for "hant" or "HANT".
std::string canonicalScriptCode(std::string_view code);

// The locale with canonical language, script and country codes.
ui::Locale canonicalLocale(const ui::Locale& locale);

// Two locales name the same language when their canonical codes are equal.
bool sameLocale(const ui::Locale& a, const ui::Locale& b);

}  // namespace folivra
